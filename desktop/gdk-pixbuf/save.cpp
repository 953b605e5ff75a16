// Saving as "tga": the pixbuf's rows, read at its rowstride, become a record as
// the decoder gives one (bottom row first, R, G, B and A when the pixbuf has
// alpha), which tga_encode writes in the form the options ask for:
//   "compression"  "none" (the default) or "rle": run-length packets
//   "origin"       "bottom" (the default) or "top": the order of the rows in the file
//   "id"           a text of at most 255 bytes for the file's ID field

#include "loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The names parse_options accepts, kept here a second time: a name added to only one of the two
// would be announced and then refused, or accepted but never announced.
const char* const OPTION_NAMES[] = {"compression", "origin", "id"};

// Returns false in every case, so that parse_options can set the error and give up in a single
// return statement.
bool bad_option(GError** error, const char* key, const char* value, const char* allowed) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_BAD_OPTION, "TGA option \"%s\" cannot be \"%s\": %s", key,
                value, allowed);
    return false;
}

// keys and values run in parallel and the null that ends keys ends both, so each key needs a
// value; a null keys means no options. The first bad pair stops the loop, and a key given twice
// keeps its last value.
bool parse_options(gchar** keys, gchar** values, TgaWriteOptions& options, GError** error) {
    for (int i = 0; keys && keys[i]; ++i) {
        const char* key = keys[i];
        const char* value = values[i];
        if (std::strcmp(key, "compression") == 0) {
            // Both spellings are checked first, so below, whatever is not "rle" can only be
            // "none".
            if (std::strcmp(value, "rle") != 0 && std::strcmp(value, "none") != 0)
                return bad_option(error, key, value, "\"none\" or \"rle\"");
            options.run_length = std::strcmp(value, "rle") == 0;
        } else if (std::strcmp(key, "origin") == 0) {
            if (std::strcmp(value, "top") != 0 && std::strcmp(value, "bottom") != 0)
                return bad_option(error, key, value, "\"bottom\" or \"top\"");
            options.top_first = std::strcmp(value, "top") == 0;
        } else if (std::strcmp(key, "id") == 0) {
            // strlen counts bytes, not characters: 128 two-byte UTF-8 characters make 256 and are
            // refused.
            if (std::strlen(value) > TGA_ID_MAX_BYTES) return bad_option(error, key, value, "at most 255 bytes");
            // Only the pointer is kept, so the caller's values must stay alive until tga_encode
            // has returned.
            options.id = value;
        } else {
            g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_BAD_OPTION,
                        "TGA has no option \"%s\" (it takes compression, origin and id)", key);
            return false;
        }
    }
    return true;
}

// The file's bytes in a buffer from malloc, or null with `error` set.
std::uint8_t* encode(GdkPixbuf* pixbuf, gchar** keys, gchar** values, std::size_t& size, GError** error) {
    // Zeroed options are the defaults: no run-length packets, bottom row first, no ID.
    TgaWriteOptions options{};
    if (!parse_options(keys, values, options, error)) return nullptr;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // The record's sides are 16-bit signed; without the limit a width of 32768 would turn negative
    // in the cast below.
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        (channels != 3 && channels != 4) || width > INT16_MAX || height > INT16_MAX) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION,
                    "a TGA file holds 8-bit R, G, B (and A) pictures of at most 32767 x 32767 pixels, not this "
                    "one of %d x %d",
                    width, height);
        return nullptr;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    TgaImage image{};
    image.status = TGA_OK;
    image.image_type = 2;
    image.bits_per_pixel = static_cast<std::uint8_t>(8 * channels);
    image.width = static_cast<std::int16_t>(width);
    image.height = static_cast<std::int16_t>(height);
    // The extra byte keeps the request above zero, so null can only mean a failure. The largest
    // picture, 32767 x 32767 x 4 + 1 = 4294705157 bytes, still fits a 32-bit size_t.
    image.pixels = static_cast<std::uint8_t*>(std::malloc(row_bytes * static_cast<std::size_t>(height) + 1));
    if (!image.pixels) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    // With height 3, row 0 lands in row 2. Only row_bytes are copied, not the stride: the record
    // has no padding, and a pixbuf's last row may end before its full stride.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.pixels + static_cast<std::size_t>(height - 1 - y) * row_bytes,
                    in + static_cast<std::size_t>(y) * stride, row_bytes);
    std::uint8_t* bytes = nullptr;
    const int status = tga_encode(&image, &options, &bytes, &size);
    // Freed before the status is looked at, so success and failure both release it; the record
    // itself is on the stack.
    std::free(image.pixels);
    if (status != TGA_OK) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR,
                            status == TGA_ERR_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_FAILED,
                            tga_status_text(status));
        return nullptr;
    }
    return bytes;
}

}  // namespace

// The whole file is encoded before save_func is first called, so a refused option or picture hands
// it nothing.
gboolean texturen_save_to_callback(GdkPixbufSaveFunc save_func, gpointer user_data, GdkPixbuf* pixbuf, gchar** keys,
                                   gchar** values, GError** error) {
    std::size_t size = 0;
    std::uint8_t* bytes = encode(pixbuf, keys, values, size, error);
    if (!bytes) return FALSE;
    // The callback sets the error when it fails.
    const gboolean saved = save_func(reinterpret_cast<const gchar*>(bytes), size, error, user_data);
    std::free(bytes);
    return saved;
}

gboolean texturen_save(FILE* file, GdkPixbuf* pixbuf, gchar** keys, gchar** values, GError** error) {
    std::size_t size = 0;
    std::uint8_t* bytes = encode(pixbuf, keys, values, size, error);
    if (!bytes) return FALSE;
    // Items of one byte make fwrite's result a byte count, so a partial write shows as a mismatch.
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    std::free(bytes);
    if (!written) g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, tga_status_text(TGA_ERR_WRITE));
    return written;
}

// The match is exact and case-sensitive: "Compression" is not supported.
gboolean texturen_is_save_option_supported(const gchar* option_key) {
    for (const char* name : OPTION_NAMES)
        if (std::strcmp(option_key, name) == 0) return TRUE;
    return FALSE;
}
