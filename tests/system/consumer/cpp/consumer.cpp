// Another project's program: it knows texturen only as installed, and reads and
// writes files, so it links no OpenGL (tests/install_checks.sh makes sure).
#include <texturen/tga.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int main() {
    // A 3 x 2 picture through a file and back: the module works as installed.
    const std::uint8_t picture[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(sizeof picture));
    if (!pixels) return 1;
    std::memcpy(pixels, picture, sizeof picture);
    if (tga_write("consumer.tga", 3, 2, 24, pixels) != TGA_OK) return 1;  // takes pixels over
    TgaImage* image = tga_load("consumer.tga");
    const bool same = image && image->status == TGA_OK && image->width == 3 && image->height == 2 &&
                      image->bits_per_pixel == 24 && std::memcmp(image->pixels, picture, sizeof picture) == 0;
    tga_free(image);
    return same ? 0 : 1;
}
