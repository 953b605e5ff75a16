// tgatool: the image module on the command line.

#include "sample_picture.h"
#include "tga.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "sample") == 0) {
        std::uint8_t* pixels = make_sample_picture(SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE);
        if (!pixels) {
            std::fprintf(stderr, "tgatool: %s: %s\n", argv[2], tga_status_text(TGA_ERR_MEMORY));
            return 1;
        }
        const int status = tga_write(argv[2], SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, 24, pixels);
        if (status != TGA_OK) {
            std::fprintf(stderr, "tgatool: %s: %s\n", argv[2], tga_status_text(status));
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: tgatool sample OUT\n");
    return 2;
}
