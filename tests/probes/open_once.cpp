// open_once OPERATION PATH: one call of the module that opens a file, and nothing
// else, for watching with strace how it opens it (test_close_on_exec.py):
//   load PATH, decode PATH        tga_load, tga_decode of PATH
//   write PATH, write_as PATH     tga_write, tga_write_as (run-length encoded,
//                                 TGA 2.0) of a small picture to PATH
//   write_numbered PREFIX         tga_write_numbered of it, to PREFIX0.tga
// Prints the status; exits 0 when the call succeeded.

#include "texturen/tga.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// 3 x 2 pixels of 3 bytes, each different, malloc'd: tga_write and
// tga_write_numbered take the buffer over and free it.
std::uint8_t* picture() {
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(18));
    if (pixels)
        for (int k = 0; k < 18; ++k) pixels[k] = static_cast<std::uint8_t>(k + 1);
    return pixels;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: open_once load|decode|write|write_as|write_numbered PATH\n");
        return 2;
    }
    const char* operation = argv[1];
    const char* path = argv[2];
    int status = 0;
    if (std::strcmp(operation, "load") == 0 || std::strcmp(operation, "decode") == 0) {
        TgaImage* image = operation[0] == 'l' ? tga_load(path) : tga_decode(path);
        if (!image) return 1;
        status = image->status;
        tga_free(image);
    } else if (std::strcmp(operation, "write") == 0) {
        status = tga_write(path, 3, 2, 24, picture());
    } else if (std::strcmp(operation, "write_as") == 0) {
        TgaImage image{};
        image.image_type = 2;
        image.bits_per_pixel = 24;
        image.width = 3;
        image.height = 2;
        image.pixels = picture();
        TgaWriteOptions options{};
        options.run_length = true;
        options.tga2 = true;
        status = tga_write_as(path, &image, &options);
        std::free(image.pixels);
    } else if (std::strcmp(operation, "write_numbered") == 0) {
        status = tga_write_numbered(path, 3, 2, 24, picture());
    } else {
        std::fprintf(stderr, "open_once: no operation %s\n", operation);
        return 2;
    }
    std::printf("status %d\n", status);
    return status == TGA_OK ? 0 : 1;
}
