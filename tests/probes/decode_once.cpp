// decode_once FILE: one tga_decode of FILE and nothing else, for watching what the
// decoder asks of the kernel (test_kernel_calls.py). Prints the record's status,
// size and depth and a hash of its pixels (FNV-1a), so that decodes of the same
// bytes through a file and through a pipe can be compared.

#include "texturen/tga.h"

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_once FILE\n");
        return 2;
    }
    TgaImage* image = tga_decode(argv[1]);
    if (!image) return 1;
    std::uint64_t hash = 14695981039346656037u;
    if (image->pixels) {
        const std::size_t size = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) *
                                 (image->bits_per_pixel / 8u);
        for (std::size_t k = 0; k < size; ++k) hash = (hash ^ image->pixels[k]) * 1099511628211u;
    }
    std::printf("status %d width %d height %d bits %d pixels %016llx\n", image->status, image->width, image->height,
                image->bits_per_pixel, static_cast<unsigned long long>(hash));
    tga_free(image);
    return 0;
}
