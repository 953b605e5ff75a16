// The default texture is not a picture of a landscape but a sphere map made for
// this one scene, so that the teapot looks like polished metal standing outdoors:
// the first of the environments that sphere_map.cpp turns into a sphere map, the
// sky with a sun over a chequered plain. What the mirror at each texel's point of
// the body shows the camera comes from sphere_map_view; this file says what is
// out there.

#include "sample_picture.h"

#include "sphere_map.h"

#include <cmath>
#include <cstdint>

namespace {

// The plain lies a little below the teapot's foot; the sun stands behind the
// camera, up and to the left like the scene's light.
constexpr double GROUND_Y = -1.0;
constexpr double SQUARE = 0.6;
const Vector SUN = unit({-0.55, 0.55, 0.65});

// Colours are vectors of 0..255 per channel. The scene's pale yellow light
// passes at most 60 percent of the blue, so the haze carries more blue than
// it shows: on the teapot it comes out a neutral pale grey, not yellow.
const Vector HAZE{180, 195, 255};

// The colour of the outdoors in the view's direction, as seen from the view's
// point (which decides where the view meets the plain).
Vector outdoors(const MirrorView& view, const void* /*context*/) {
    const Vector from = view.point, direction = view.direction;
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

}  // namespace

std::uint8_t* make_sample_picture(int size) { return make_sphere_map(size, outdoors, nullptr); }
