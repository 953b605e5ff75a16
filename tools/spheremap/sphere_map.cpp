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
// +z, to the direction a mirror at P sends its view. The texture stays fixed to
// the viewer, as the sphere map is worked out in eye space: after any turn, what
// faces up still reflects what is above.
//
// No texture can be right for the whole teapot: seen from its centre, the top
// of the body (tilted only 20 degrees up, but high above the centre) gives the
// same r as the lower body. Those texels serve the lower body, so the top of the
// body, just under the lid, shows what lies just above the horizon rather than
// what is overhead.

#include "sphere_map.h"

#include <cstdlib>

namespace {

// glutSolidTeapot(1.0)'s body as an ellipsoid: 1 unit round at its widest,
// from the foot at y = -0.75 to the lid's rim at y = 0.45. (Of the ellipsoids
// near that size, this one sends the views of the real body's points closest to
// where that body sends them.)
constexpr double BODY_RADIUS = 1.0;
constexpr double BODY_HALF_HEIGHT = 0.7;
constexpr double BODY_CENTRE_Y = -0.25;
constexpr int SAMPLES = 3;

}  // namespace

MirrorView sphere_map_view(double s, double t) {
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
    const Vector view = unit(p - SPHERE_MAP_CAMERA);
    return {r, p, n, view - 2.0 * dot(view, n) * n};
}

std::uint8_t* make_sphere_map(int size, Environment environment, const void* context) {
    if (size <= 0) return nullptr;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size) * size * 3));
    if (!pixels) return nullptr;
    std::uint8_t* out = pixels;
    for (int y = 0; y < size; ++y) {  // bottom row first: t = 0
        for (int x = 0; x < size; ++x) {
            Vector sum{0, 0, 0};
            for (int i = 0; i < SAMPLES; ++i) {
                for (int j = 0; j < SAMPLES; ++j) {
                    sum = sum + environment(
                                    sphere_map_view((x + (i + 0.5) / SAMPLES) / size, (y + (j + 0.5) / SAMPLES) / size),
                                    context);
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
