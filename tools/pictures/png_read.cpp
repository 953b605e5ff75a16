// PNG through libpng: every colour type and depth, interlaced or not, turned by
// libpng's own transformations into the record's three forms. 16-bit channels are
// scaled to 8 bits with rounding (png_set_scale_16), not cut to their high byte;
// grey with alpha, or with a transparent grey, becomes R, G, B, A with the grey
// in each; a palette becomes R, G, B, or R, G, B, A when it has a tRNS chunk.
//
// libpng reports an error by longjmp: the function that calls setjmp holds no
// object with a destructor, and everything it allocates hangs off a plain record
// that the caller releases, however the read ends.

#include "readers.h"
#include "result.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* FORMAT = "PNG";

// The signature (8 bytes), then the IHDR chunk's length and type (8), then its
// width and height, 4 big-endian bytes each.
constexpr std::size_t IHDR_TYPE_OFFSET = 12;
constexpr std::size_t IHDR_WIDTH_OFFSET = 16;
constexpr std::size_t IHDR_HEIGHT_OFFSET = 20;

// deflate gives at most 1032 bytes for each byte of its stream (a length of 258
// in two bits and a distance in none): a file shorter than its rows' bytes by
// more than that cannot hold them.
constexpr std::uint64_t DEFLATE_BEST_RATIO = 1032;

// Bytes of text, ICC profile and other chunks libpng may hold decompressed, and
// how many ancillary chunks: far above what a picture carries, far below harm.
constexpr png_alloc_size_t CHUNK_MALLOC_MAX = png_alloc_size_t{8} << 20;
constexpr png_uint_32 CHUNK_CACHE_MAX = 1000;

std::uint32_t big_endian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

struct PngRead {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
    PictureFacts* facts;
    TgaImage* image;
    png_structp png;
    png_infop info;
    png_bytep* rows;
    std::uint64_t most_bytes;
    bool header_only;
    bool ran_out;                   // the file ended where libpng wanted more
    char message[TGA_REASON_SIZE];  // libpng's words for its error
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (length > read->size - read->at) {
        read->ran_out = true;
        png_error(png, "no more bytes");
    }
    std::memcpy(out, read->bytes + read->at, length);
    read->at += length;
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->message, sizeof read->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp /*png*/, png_const_charp /*message*/) {}

// What the stored picture is.
void read_header(PngRead* read) {
    png_structp png = read->png;
    png_infop info = read->info;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    PictureFacts* facts = read->facts;
    facts->known = true;
    facts->width = static_cast<int>(width);
    facts->height = static_cast<int>(height);
    facts->channels = png_get_channels(png, info);
    facts->bits = depth;
    facts->palette = colour == PNG_COLOR_TYPE_PALETTE;
    facts->interlaced = interlace != PNG_INTERLACE_NONE;
    if (facts->palette) facts->channels = png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3;
}

// libpng's transformations to the record's forms.
void ask_for_record_form(png_structp png, png_infop info) {
    const int colour = png_get_color_type(png, info);
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparent) png_set_tRNS_to_alpha(png);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0 && ((colour & PNG_COLOR_MASK_ALPHA) != 0 || transparent))
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Everything between libpng's setjmp and its longjmp: no object with a destructor.
int read_picture(PngRead* read) {
    if (setjmp(png_jmpbuf(read->png))) return TGA_ERR_READ;
    png_set_read_fn(read->png, read, read_bytes);
    png_set_user_limits(read->png, PICTURE_LARGEST_SIDE, PICTURE_LARGEST_SIDE);
    png_set_chunk_malloc_max(read->png, CHUNK_MALLOC_MAX);
    png_set_chunk_cache_max(read->png, CHUNK_CACHE_MAX);
    // One check of the pixel data, not two: each chunk's CRC-32 already finds a
    // damaged byte of the compressed stream, which zlib's Adler-32 of the
    // inflated bytes would find again, at three times the CRC's cost.
    png_set_option(read->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    read_header(read);
    const PictureFacts& facts = *read->facts;
    const std::uint64_t stored_channels = png_get_channels(read->png, read->info);
    // Every row is a filter byte and its stored pixels' bytes, and the file must hold them deflated.
    const std::uint64_t row_bytes =
        1 + (static_cast<std::uint64_t>(facts.width) * stored_channels * facts.bits + 7) / 8;
    if (row_bytes * static_cast<std::uint64_t>(facts.height) > DEFLATE_BEST_RATIO * read->size)
        return picture_refuse(read->image, TGA_ERR_READ, FORMAT,
                              "file of %zu bytes is too short to hold its %d x %d pixels", read->size, facts.width,
                              facts.height);
    // The sides libpng read are the ones the pixels take, also where a chunk came
    // before IHDR and the check before libpng did not see them; the bytes are the
    // result's, after the transformations (a 1-bit palette index may become four
    // bytes).
    ask_for_record_form(read->png, read->info);
    const int bits = 8 * png_get_channels(read->png, read->info);
    if (picture_check_size(read->image, FORMAT, facts.width, facts.height, bits, read->most_bytes) != TGA_OK)
        return read->image->status;
    if (read->header_only) return TGA_OK;
    if (picture_allocate(read->image, FORMAT) != TGA_OK) return TGA_ERR_MEMORY;
    const std::size_t height = static_cast<std::size_t>(facts.height);
    read->rows = static_cast<png_bytep*>(std::malloc(height * sizeof(png_bytep)));
    if (!read->rows) return picture_refuse(read->image, TGA_ERR_MEMORY, FORMAT, "picture's rows do not fit in memory");
    // The file's first row is the picture's top, the record's last.
    const std::size_t stride = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(bits / 8);
    for (std::size_t y = 0; y < height; ++y) read->rows[y] = read->image->pixels + (height - 1 - y) * stride;
    png_read_image(read->png, read->rows);
    return TGA_OK;
}

}  // namespace

TgaImage* png_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::uint64_t most_bytes,
                     bool header_only) {
    TgaImage* image = picture_record();
    if (!image) return nullptr;
    // The sides are checked before libpng reads a byte, from IHDR where it comes
    // first, and again, with the result's bytes, from what libpng read; libpng's
    // user limits stand behind both.
    if (size < IHDR_HEIGHT_OFFSET + 4) {
        picture_refuse(image, TGA_ERR_READ, FORMAT, "file ends inside its header");
        return image;
    }
    const bool ihdr_first = std::memcmp(bytes + IHDR_TYPE_OFFSET, "IHDR", 4) == 0;  // else libpng says what is wrong
    if (ihdr_first && picture_check_size(image, FORMAT, big_endian32(bytes + IHDR_WIDTH_OFFSET),
                                         big_endian32(bytes + IHDR_HEIGHT_OFFSET), 8, PICTURE_NO_LIMIT) != TGA_OK)
        return image;

    PngRead read{bytes, size, 0, facts, image, nullptr, nullptr, nullptr, most_bytes, header_only, false, {}};
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, on_error, on_warning);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    if (!read.info) {
        picture_refuse(image, TGA_ERR_MEMORY, FORMAT, "reader could not be had");
    } else {
        const int status = read_picture(&read);
        if (status == TGA_ERR_READ && image->status == TGA_OK && read.ran_out)
            picture_refuse(image, TGA_ERR_READ, FORMAT, "file ends early, before its pixels do");
        else if (status == TGA_ERR_READ && image->status == TGA_OK)
            picture_refuse(image, TGA_ERR_READ, FORMAT, "file is damaged: libpng says \"%s\"", read.message);
        else if (status != TGA_OK && image->status == TGA_OK)
            image->status = status;
    }
    png_destroy_read_struct(read.png ? &read.png : nullptr, read.info ? &read.info : nullptr, nullptr);
    std::free(read.rows);
    return image;
}
