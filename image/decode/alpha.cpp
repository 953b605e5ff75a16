// The alpha of a decoded picture: premultiplied colours divided out, alpha 0
// everywhere made opaque.

#include "decode/alpha.h"

#include <cstdint>
#include <cstring>

namespace texturen::detail {

namespace {

// ceil(2^32 / a) for every alpha a > 0. For n < 2^16, (n * that) >> 32 is
// exactly n / a rounded down: the multiplier is too large by less than a / 2^32,
// which n times stays below 1 / a.
struct Reciprocals {
    std::uint64_t of[256];
};

constexpr Reciprocals make_reciprocals() {
    Reciprocals r{};
    for (std::uint64_t a = 1; a < 256; ++a) r.of[a] = ((std::uint64_t{1} << 32) + a - 1) / a;
    return r;
}

constexpr Reciprocals RECIPROCALS = make_reciprocals();

// c * 255 / a, rounded half up, at most 255: a colour that exceeds its alpha was
// never premultiplied, and is taken as full.
void divide_out_alpha(std::uint8_t* pixels, std::int64_t count) {
    for (std::int64_t k = 0; k < count; ++k, pixels += 4) {
        const unsigned a = pixels[3];
        if (a == 0 || a == 255) continue;  // nothing to divide by, or one
        const std::uint64_t reciprocal = RECIPROCALS.of[a];
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t straight = ((255u * pixels[c] + a / 2) * reciprocal) >> 32;
            pixels[c] = static_cast<std::uint8_t>(straight < 255 ? straight : 255);
        }
    }
}

// Pixels looked at a block at a time, a few words ORed together: the first block
// that holds an alpha other than 0 ends the look, and for nearly every picture
// with alpha that is the first block, so the look costs nothing measurable.
constexpr std::int64_t BLOCK_PIXELS = 64;

// The alpha bytes of the two pixels in a word, in either byte order.
std::uint64_t alpha_mask() {
    static constexpr std::uint8_t ALPHA_BYTES[8] = {0, 0, 0, 0xff, 0, 0, 0, 0xff};
    std::uint64_t mask = 0;
    std::memcpy(&mask, ALPHA_BYTES, sizeof mask);
    return mask;
}

}  // namespace

bool every_alpha_zero(const std::uint8_t* pixels, std::int64_t count) {
    const std::uint64_t mask = alpha_mask();
    std::int64_t k = 0;
    for (; k + BLOCK_PIXELS <= count; k += BLOCK_PIXELS) {
        std::uint64_t any = 0;
        for (std::int64_t w = 0; w < BLOCK_PIXELS / 2; ++w) {
            std::uint64_t word = 0;
            std::memcpy(&word, pixels + 4 * k + 8 * w, sizeof word);
            any |= word;
        }
        if ((any & mask) != 0) return false;
    }
    for (; k < count; ++k) {
        if (pixels[4 * k + 3] != 0) return false;
    }
    return true;
}

void settle_alpha(const Form& form, std::uint8_t* pixels, std::int64_t count) {
    if (!form.alpha) return;
    if (form.premultiplied) {
        divide_out_alpha(pixels, count);
        return;
    }
    if (form.alpha_vouched || !every_alpha_zero(pixels, count)) return;
    // Two pixels a word, then the odd one.
    const std::uint64_t mask = alpha_mask();
    std::int64_t k = 0;
    for (; k + 2 <= count; k += 2) {
        std::uint64_t word = 0;
        std::memcpy(&word, pixels + 4 * k, sizeof word);
        word |= mask;
        std::memcpy(pixels + 4 * k, &word, sizeof word);
    }
    if (k < count) pixels[4 * k + 3] = 255;
}

}  // namespace texturen::detail
