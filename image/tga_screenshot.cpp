// Screenshots: a rectangle of the frame buffer as a numbered 32-bit TGA file.

#include "tga.h"

#include <GL/gl.h>

#include <cstdlib>

int tga_screenshot(const char* prefix, int x, int y, int width, int height) {
    // The file's width and height are 16-bit fields; a size that does not fit
    // would name a different picture than the one read back.
    if (width < 0 || height < 0 || width > INT16_MAX || height > INT16_MAX) return TGA_ERR_TYPE;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (!pixels) return TGA_ERR_MEMORY;
    // OpenGL returns the bottom row first, the order our files declare. Rows of
    // RGBA bytes are whole multiples of 4, so the default pack alignment adds no gaps.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return tga_write_numbered(prefix, static_cast<std::int16_t>(width),
                              static_cast<std::int16_t>(height), 32, pixels);
}
