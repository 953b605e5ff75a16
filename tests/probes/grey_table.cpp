// grey_table BITS [plain]: the grey value tga_to_grey gives for every R, G, B
// triple, 2^24 bytes on standard output, red slowest, blue fastest; BITS 24 or 32
// (with an alpha that changes with every pixel); "plain" pins the plain loop.
// scripts/cross-test compares this output of the builds for other processors
// with that of the x86-64 build, byte for byte.

#include "simd/dispatch.h"
#include "testing/switches.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace texturen::detail;

int main(int argc, char** argv) {
    const int bits = argc > 1 ? std::atoi(argv[1]) : 0;
    if ((bits != 24 && bits != 32) || argc > 3 || (argc == 3 && std::strcmp(argv[2], "plain") != 0)) {
        std::fprintf(stderr, "usage: grey_table 24|32 [plain]\n");
        return 2;
    }
    pin_kernels(argc == 3 ? Kernels::plain : Kernels::vbmi);
    const int bytes_per_pixel = bits / 8;
    for (int r = 0; r < 256; ++r) {
        // One 256 x 256 picture per red value: green by row, blue by column.
        TgaImage image{};
        image.image_type = 2;
        image.bits_per_pixel = static_cast<std::uint8_t>(bits);
        image.width = 256;
        image.height = 256;
        image.pixels = static_cast<std::uint8_t*>(std::malloc(256 * 256 * static_cast<std::size_t>(bytes_per_pixel)));
        if (!image.pixels) return 1;
        std::uint8_t* at = image.pixels;
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                *at++ = static_cast<std::uint8_t>(r);
                *at++ = static_cast<std::uint8_t>(g);
                *at++ = static_cast<std::uint8_t>(b);
                if (bytes_per_pixel == 4) *at++ = static_cast<std::uint8_t>(r ^ g ^ b);
            }
        }
        tga_to_grey(&image);
        const bool written = image.bits_per_pixel == 8 && std::fwrite(image.pixels, 1, 256 * 256, stdout) == 256 * 256;
        std::free(image.pixels);
        if (!written) return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
