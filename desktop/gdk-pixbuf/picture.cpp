// A decoded record made into a pixbuf. The decoder gives rows bottom first and
// gdk-pixbuf wants them top first: a colour picture has its rows exchanged in
// place and its buffer handed to the pixbuf, so that a large picture costs no
// second buffer; grey is widened to R, G, B into a pixbuf of gdk-pixbuf's own,
// written row by row at its rowstride.

#include "loader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

void free_pixels(guchar* pixels, gpointer /*unused*/) { std::free(pixels); }

void set_refusal(GError** error, const TgaImage* image) {
    const int code =
        image->status == TGA_ERR_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code,
                        image->reason[0] ? image->reason : tga_status_text(image->status));
}

GdkPixbuf* grey_pixbuf(const TgaImage* image) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image->width, image->height);
    if (!pixbuf) return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < image->height; ++y) {
        const std::uint8_t* grey =
            image->pixels + static_cast<std::size_t>(image->height - 1 - y) * static_cast<std::size_t>(image->width);
        guchar* row = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < image->width; ++x, row += 3) row[0] = row[1] = row[2] = grey[x];
    }
    return pixbuf;
}

GdkPixbuf* colour_pixbuf(TgaImage* image) {
    const int channels = image->bits_per_pixel / 8;
    const std::size_t row_bytes = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(channels);
    tga_flip_rows(image);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image->pixels, GDK_COLORSPACE_RGB, channels == 4, 8, image->width,
                                                 image->height, static_cast<int>(row_bytes), free_pixels, nullptr);
    if (pixbuf) image->pixels = nullptr;  // the pixbuf's now
    return pixbuf;
}

}  // namespace

GdkPixbuf* texturen_pixbuf_from_record(TgaImage* image, GError** error) {
    if (image->width <= 0 || image->height <= 0) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                    "the file holds an empty picture (%d x %d pixels), which a pixbuf cannot hold", image->width,
                    image->height);
        tga_free(image);
        return nullptr;
    }
    GdkPixbuf* pixbuf = image->bits_per_pixel == 8 ? grey_pixbuf(image) : colour_pixbuf(image);
    if (!pixbuf)
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    "not enough memory for a pixbuf of %d x %d pixels", image->width, image->height);
    tga_free(image);
    return pixbuf;
}

GdkPixbuf* texturen_pixbuf_of(TgaImage* image, GError** error) {
    if (!image) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (image->status != TGA_OK) {
        set_refusal(error, image);
        tga_free(image);
        return nullptr;
    }
    return texturen_pixbuf_from_record(image, error);
}

GdkPixbuf* texturen_decode_pixbuf(const unsigned char* data, std::size_t size, GError** error) {
    // Null data means no input at all to the decoder; an empty one is bytes too.
    static const unsigned char none = 0;
    return texturen_pixbuf_of(tga_decode_memory(size ? data : &none, size), error);
}
