// memory_decode FILE [plain]: what tga_decode_memory makes of the file's bytes,
// read into memory first: one line with the record's status, type, depth, width
// and height, then its pixels as they lie in memory. "plain" pins the plain loops.
// scripts/cross-test compares this output of the builds for other processors with
// that of the x86-64 build, byte for byte.

#include "simd/dispatch.h"
#include "testing/switches.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace texturen::detail;

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "plain") != 0)) {
        std::fprintf(stderr, "usage: memory_decode FILE [plain]\n");
        return 2;
    }
    pin_kernels(argc == 3 ? Kernels::plain : Kernels::vbmi);
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[65536];
    for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(file);
    // An empty file still comes as a buffer: null data would be no input at all.
    const std::uint8_t none = 0;
    TgaImage* image = tga_decode_memory(bytes.empty() ? &none : bytes.data(), bytes.size());
    if (!image) return 1;
    std::printf("status %d type %d bits %d width %d height %d\n", image->status, image->image_type,
                image->bits_per_pixel, image->width, image->height);
    if (image->pixels) {
        const std::size_t size = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) *
                                 (image->bits_per_pixel / 8u);
        std::fwrite(image->pixels, 1, size, stdout);
    }
    tga_free(image);
    return 0;
}
