// The default texture is not a picture of a landscape but a sphere map made for
// this one scene, so that the teapot looks like polished metal standing outdoors.
//
// How OpenGL uses a sphere map. With GL_SPHERE_MAP, for each vertex OpenGL takes
// the unit vector u from the eye-space origin to the vertex and the eye-space
// normal n, reflects u about n, r = u - 2 (n.u) n, and looks the texture up at
//
//     m = 2 sqrt(rx^2 + ry^2 + (rz + 1)^2),  s = rx / m + 1/2,  t = ry / m + 1/2.
//
// (rx, ry, rz + 1) / m is half the unit vector h halfway between r and +z, so
// a texel (s, t) stands for h = (2s - 1, 2t - 1, sqrt(1 - hx^2 - hy^2)) and for
// the direction r = 2 hz h - (0, 0, 1). Texels outside the disc of radius 1/2
// about (1/2, 1/2) are never asked for; they take the colour of its rim.
//
// What that means here. The viewer keeps the camera's step back on the
// projection matrix, so in eye space the teapot's centre is the origin, which is
// also where OpenGL takes the eye to be for the sphere map. From the centre of a
// round body, u is about n itself and r about -n: the texel for r shows on the
// surface whose normal is about -r. The texture's middle (r = +z) falls on the
// teapot's back; its rim (r = -z) on the front, straight towards the camera; the
// part of the body the camera sees takes only the ring between about 0.4 and 0.5
// from the middle, with the top of the teapot in the ring's lower half.
//
// So each texel is worked out backwards: from r to the point P of the teapot's
// body that shows it (the body taken as an ellipsoid of glutSolidTeapot's size,
// with u = P / |P| and the normal that reflects u to r found by a few steps of
// n = (u - r) / |u - r|), then from where the camera really is, 3 units back along
// +z, to the direction a mirror at P sends its view, and there the colour of a
// sky with a sun over a chequered plain. The texture stays fixed to the viewer,
// as the sphere map is worked out in eye space: after any turn, what faces up
// still shows the sky.
//
// No texture can be right for the whole teapot: seen from its centre, the top
// of the body (tilted only 20 degrees up, but high above the centre) gives the
// same r as the lower body. Those texels serve the lower body, so the top of the
// body, just under the lid, shows the haze of the horizon rather than the sky.

#include "sample_picture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

struct Vector {
    double x, y, z;
};

Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(double k, Vector a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector unit(Vector a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

Vector mix(Vector a, Vector b, double t) { return a + t * (b - a); }

// glutSolidTeapot(1.0)'s body as an ellipsoid: 1 unit round at its widest,
// from the foot at y = -0.75 to the lid's rim at y = 0.45. (Of the ellipsoids
// near that size, this one sends the views of the real body's points closest to
// where that body sends them.)
constexpr double BODY_RADIUS = 1.0;
constexpr double BODY_HALF_HEIGHT = 0.7;
constexpr double BODY_CENTRE_Y = -0.25;
const Vector CAMERA{0.0, 0.0, 3.0};

// The plain lies a little below the teapot's foot; the sun stands behind the
// camera, up and to the left like the scene's light.
constexpr double GROUND_Y = -1.0;
constexpr double SQUARE = 0.6;
const Vector SUN = unit({-0.55, 0.55, 0.65});
constexpr int SAMPLES = 3;

// Colours are vectors of 0..255 per channel. The scene's pale yellow light
// passes at most 60 percent of the blue, so the haze carries more blue than
// it shows: on the teapot it comes out a neutral pale grey, not yellow.
const Vector HAZE{180, 195, 255};

// The colour of the outdoors in `direction`, as seen from the point `from`
// (which decides where the view meets the plain).
Vector environment(Vector from, Vector direction) {
    if (direction.y >= 0) {
        const Vector zenith{20, 80, 255};
        const Vector low_sky{120, 175, 255};
        Vector sky = mix(low_sky, zenith, std::sqrt(direction.y));
        sky = mix(HAZE, sky, clamp01(direction.y * 12.0));
        const double sun = dot(direction, SUN);
        if (sun > 0.992) return {255, 250, 225};
        return mix(sky, {255, 240, 190}, 0.8 * std::pow(clamp01(sun), 60.0));
    }
    // Where the view meets the plain, and the chequer there, fading into the haze.
    const double distance = (GROUND_Y - from.y) / direction.y;
    const Vector ground = from + distance * direction;
    // Squares centred on the line straight ahead, so that no edge runs down the
    // middle of the teapot.
    const long column = static_cast<long>(std::floor(ground.x / SQUARE + 0.5));
    const long row = static_cast<long>(std::floor(ground.z / SQUARE));
    const Vector field = (column + row) & 1 ? Vector{30, 95, 30} : Vector{175, 215, 125};
    return mix(field, HAZE, clamp01((distance - 1.0) / 12.0));
}

// The colour of the texel at (s, t) in 0..1: the view a mirror on the body
// sends to the camera, from the direction the sphere map gives it.
Vector texel(double s, double t) {
    // The direction r this texel stands for; outside the disc, the rim's.
    double hx = 2.0 * s - 1.0, hy = 2.0 * t - 1.0;
    const double rim = hx * hx + hy * hy;
    const double hz = rim < 1.0 ? std::sqrt(1.0 - rim) : 0.0;
    if (rim > 1.0) hx /= std::sqrt(rim), hy /= std::sqrt(rim);
    const Vector r{2 * hz * hx, 2 * hz * hy, 2 * hz * hz - 1};

    // The body's point P and normal n for which the sphere map gives r.
    Vector n = -1.0 * r, p{};
    for (int step = 0; step < 8; ++step) {
        const Vector stretched{BODY_RADIUS * BODY_RADIUS * n.x, BODY_HALF_HEIGHT * BODY_HALF_HEIGHT * n.y,
                               BODY_RADIUS * BODY_RADIUS * n.z};
        p = Vector{0, BODY_CENTRE_Y, 0} + (1.0 / std::sqrt(dot(stretched, n))) * stretched;
        n = unit(unit(p) - r);
    }

    // What a mirror at P shows the real camera.
    const Vector view = unit(p - CAMERA);
    return environment(p, view - 2.0 * dot(view, n) * n);
}

}  // namespace

std::uint8_t* make_sample_picture(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(width) * height * 3));
    if (!pixels) return nullptr;
    std::uint8_t* out = pixels;
    for (int y = 0; y < height; ++y) {  // bottom row first: t = 0
        for (int x = 0; x < width; ++x) {
            // The mean of SAMPLES x SAMPLES views across the texel, so that the
            // chequer's edges and the sun's are smooth, not stairs.
            Vector sum{0, 0, 0};
            for (int i = 0; i < SAMPLES; ++i) {
                for (int j = 0; j < SAMPLES; ++j) {
                    sum = sum + texel((x + (i + 0.5) / SAMPLES) / width, (y + (j + 0.5) / SAMPLES) / height);
                }
            }
            const Vector colour = (1.0 / (SAMPLES * SAMPLES)) * sum;
            // Channels are never negative, where adding a half and truncating rounds
            // to nearest; the default texture's bytes stay as they are.
            *out++ = static_cast<std::uint8_t>(colour.x + 0.5);  // NOLINT(bugprone-incorrect-roundings)
            *out++ = static_cast<std::uint8_t>(colour.y + 0.5);  // NOLINT(bugprone-incorrect-roundings)
            *out++ = static_cast<std::uint8_t>(colour.z + 0.5);  // NOLINT(bugprone-incorrect-roundings)
        }
    }
    return pixels;
}
