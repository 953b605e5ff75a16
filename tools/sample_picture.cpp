#include "sample_picture.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double HORIZON = 0.45;  // height of the horizon, 0 bottom to 1 top
constexpr double SUN_U = 0.30;
constexpr double SUN_V = 0.78;
constexpr double SUN_RADIUS = 0.06;

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

Colour sky(double u, double v) {
    const Colour near_horizon{185, 215, 245};
    const Colour zenith{35, 85, 175};
    Colour colour = mix(near_horizon, zenith, clamp01((v - HORIZON) / (1 - HORIZON)));
    const double du = u - SUN_U, dv = v - SUN_V;
    const double distance = std::sqrt(du * du + dv * dv);
    const Colour sun{255, 245, 200};
    if (distance < SUN_RADIUS) return sun;
    const double glow = std::exp(-(distance - SUN_RADIUS) * 18.0);
    return mix(colour, sun, 0.6 * glow);
}

double mountain_height(double u) {
    return 0.07 * (std::sin(u * 12.6) + 0.5 * std::sin(u * 31.4 + 1.0) + 1.6) / 3.1;
}

Colour ground(double u, double v) {
    // A chequered plain seen in perspective: squares shrink toward the horizon.
    const double depth = 0.35 / (HORIZON - v + 0.02);
    const double across = (u - 0.5) * depth * 4.0;
    const bool dark = (static_cast<long>(std::floor(across)) + static_cast<long>(std::floor(depth))) & 1;
    const Colour field = dark ? Colour{70, 115, 45} : Colour{120, 165, 75};
    const Colour haze{160, 185, 200};
    return mix(field, haze, clamp01(1.0 - (HORIZON - v) * 6.0) * 0.7);
}

}  // namespace

std::uint8_t* make_sample_picture(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(width) * height * 3));
    if (!pixels) return nullptr;
    std::uint8_t* out = pixels;
    for (int y = 0; y < height; ++y) {  // bottom row first
        const double v = (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            Colour colour;
            if (v < HORIZON) {
                colour = ground(u, v);
            } else if (v < HORIZON + mountain_height(u)) {
                colour = mix(Colour{95, 100, 125}, Colour{140, 150, 170}, (v - HORIZON) / 0.07);
            } else {
                colour = sky(u, v);
            }
            *out++ = static_cast<std::uint8_t>(colour.r + 0.5);
            *out++ = static_cast<std::uint8_t>(colour.g + 0.5);
            *out++ = static_cast<std::uint8_t>(colour.b + 0.5);
        }
    }
    return pixels;
}
