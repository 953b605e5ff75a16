// tga_bench's pictures for the writers: rows where stretches of one colour and of
// noise take turns, pure noise, long runs, and the same in 256 colours.

#include "tga_bench.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int SIDE = 8192;

struct Random {
    std::uint32_t state;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

void put(std::uint8_t* pixel, std::uint32_t colour) {
    pixel[0] = static_cast<std::uint8_t>(colour >> 8);
    pixel[1] = static_cast<std::uint8_t>(colour >> 16);
    pixel[2] = static_cast<std::uint8_t>(colour >> 24);
}

// Rows of stretches, each row on its own: a stretch of one colour of
// `solid_least` + up to `solid_spread` - 1 pixels, then (when noise_spread > 0) one
// of noise of `noise_least` + up to `noise_spread` - 1, and so on.
Picture make_stretches(const std::string& dir, const std::string& kind, const std::string& name, int solid_least,
                       int solid_spread, int noise_least, int noise_spread, std::uint32_t seed) {
    Picture p = new_picture(dir, std::to_string(SIDE) + "x" + std::to_string(SIDE) + " " + kind + " 24-bit", name, SIDE,
                            SIDE, 24);
    Random random{seed};
    for (int y = 0; y < SIDE; ++y) {
        std::uint8_t* row = p.pixels + static_cast<std::int64_t>(y) * SIDE * 3;
        bool solid = (random.next() >> 31) != 0;
        for (int x = 0; x < SIDE; solid = !solid) {
            const bool noise = !solid && noise_spread > 0;
            const int least = noise ? noise_least : solid_least;
            const int spread = noise ? noise_spread : solid_spread;
            const int length = std::min(SIDE - x, least + static_cast<int>(random.next() >> 8) % spread);
            const std::uint32_t colour = random.next();
            for (int k = 0; k < length; ++k, ++x) put(row + 3 * x, noise ? random.next() : colour);
        }
    }
    return p;
}

Picture make_noise(const std::string& dir) {
    Picture p =
        new_picture(dir, std::to_string(SIDE) + "x" + std::to_string(SIDE) + " noise 24-bit", "noise", SIDE, SIDE, 24);
    Random random{4242u};
    for (std::int64_t k = 0; k < p.pixel_bytes; k += 3) put(p.pixels + k, random.next());
    return p;
}

// The same picture in 256 colours: each colour sent to one of a palette's by a
// hash, so that runs stay runs and noise stays (nearly all) noise.
Picture reduced(const std::string& dir, const Picture& from, const std::string& name) {
    Picture p = new_picture(dir, from.label + " in 256 colours", name, from.width, from.height, 24);
    std::uint8_t palette[256 * 3];
    Random random{777u};
    for (int e = 0; e < 256; ++e) put(palette + 3 * e, random.next());
    for (std::int64_t k = 0; k < p.pixel_bytes; k += 3) {
        const std::uint32_t colour = static_cast<std::uint32_t>(from.pixels[k]) |
                                     static_cast<std::uint32_t>(from.pixels[k + 1]) << 8 |
                                     static_cast<std::uint32_t>(from.pixels[k + 2]) << 16;
        const std::uint32_t entry = (colour * 2654435761u) >> 24;
        for (int c = 0; c < 3; ++c) p.pixels[k + c] = palette[3 * entry + c];
    }
    return p;
}

}  // namespace

WriterPictures make_writer_pictures(const std::string& dir, const Picture& photo) {
    WriterPictures w;
    w.alternating = make_stretches(dir, "alternating runs and noise", "alternating", 8, 57, 8, 57, 31337u);
    w.noise = make_noise(dir);
    w.long_runs = make_stretches(dir, "long runs", "long_runs", 200, 2048, 0, 0, 2718u);
    w.alternating256 = reduced(dir, w.alternating, "alternating_256");
    w.noise256 = reduced(dir, w.noise, "noise_256");
    w.long_runs256 = reduced(dir, w.long_runs, "long_runs_256");
    w.photo256 = reduced(dir, photo, "photo_256");
    return w;
}
