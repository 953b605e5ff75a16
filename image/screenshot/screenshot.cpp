// Screenshots: a rectangle of the frame buffer as a numbered 32-bit TGA file.

#include "texturen/tga.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>

int tga_screenshot(const char* prefix, int x, int y, int width, int height) {
    // The file's width and height are 16-bit fields; a size that does not fit
    // would name a different picture than the one read back.
    if (width < 0 || height < 0 || width > INT16_MAX || height > INT16_MAX) return TGA_ERR_TYPE;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // Zeroed, so that pixels OpenGL does not deliver (outside the window, or no
    // context at all) are black rather than whatever the heap held.
    auto* pixels = static_cast<std::uint8_t*>(std::calloc(size > 0 ? size : 1, 1));
    if (!pixels) return TGA_ERR_MEMORY;
    // The buffer holds exactly width * height pixels with no gaps, so the read must
    // not follow a pack state that the program set for other reads: a larger row
    // length, skipped rows or an alignment of 8 would write past its end. The
    // program's state comes back afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);  // RGBA rows are whole multiples of 4
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    // OpenGL returns the bottom row first, the order our files declare.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPopClientAttrib();
    return tga_write_numbered(prefix, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 32, pixels);
}
