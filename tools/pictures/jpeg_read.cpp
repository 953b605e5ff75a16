// JPEG through libjpeg-turbo's libjpeg interface: baseline and progressive, grey
// (8-bit grey), colour (R, G, B) and C, M, Y, K inks (R, G, B), the photo turned
// the way its EXIF orientation says it is seen.
//
// libjpeg reports an error through error_exit, which must not return: it
// longjmps back to read_picture, which holds no object with a destructor;
// everything the read allocates hangs off a plain record the caller releases. A
// warning that the data is damaged or ends early (where libjpeg would go on with
// grey blocks) ends the read too: a broken file is refused, not shown half grey.
//
// The rows are decoded into memory that grows as they come, as stored, top row
// first, and made the record's only once all are there: a small file that
// declares a large picture (its sides cost it four bytes) costs the rows its data
// fills before it ends, not the picture it declares. A progressive file keeps
// every coefficient in libjpeg's memory from the start, so its size is checked
// against what its data can hold first (a bit at least for each block of one of
// its components, in the scan of their first coefficients).

#include "exif_orientation.h"
#include "readers.h"
#include "result.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
// jerror.h's codes depend on what jpeglib.h's configuration says was built.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* FORMAT = "JPEG";

// Rows libjpeg decodes at a time.
constexpr int STRIP_ROWS = 16;

// The rows the growing buffer first has room for: it doubles from there.
constexpr std::size_t FIRST_ROWS = 64;

// The EXIF data's marker: APP1, its data beginning "Exif\0\0".
constexpr int EXIF_MARKER = JPEG_APP0 + 1;
constexpr char EXIF_HEADER[] = "Exif\0";  // sizeof: 6, both zero bytes
constexpr unsigned int MOST_MARKER_BYTES = 0xffff;

// libjpeg's own memory beyond the pixels: a progressive file keeps every
// coefficient, two bytes a sample of each of up to four components.
constexpr long MEMORY_A_PIXEL = 8;
constexpr long MEMORY_BESIDE = long{16} << 20;

struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegRead {
    jpeg_decompress_struct decoder;
    JpegErrors errors;
    const std::uint8_t* bytes;
    std::size_t size;
    PictureFacts* facts;
    std::uint64_t most_bytes;
    bool header_only;
    TgaImage* image;
    std::uint8_t* strip;   // C, M, Y, K rows before they become R, G, B
    std::uint8_t* stored;  // the rows decoded so far, as stored, top row first
    std::size_t stored_room;
};

[[noreturn]] void on_error_exit(j_common_ptr decoder) {
    auto* errors = reinterpret_cast<JpegErrors*>(decoder->err);
    (*decoder->err->format_message)(decoder, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings that the pixels are damaged or missing; others (bytes between
// markers, an unknown JFIF revision, a bad ICC profile) leave the picture whole.
bool damages_pixels(int code) {
    switch (code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL: return true;
        default: return false;
    }
}

// libjpeg's messages: traces (level 0 and up) and harmless warnings are kept
// quiet; a damaging warning ends the read as an error does.
void on_message(j_common_ptr decoder, int level) {
    if (level < 0 && damages_pixels(decoder->err->msg_code)) on_error_exit(decoder);
    if (level < 0) decoder->err->num_warnings++;
}

int status_of(int code) {
    switch (code) {
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE: return TGA_ERR_MEMORY;
        case JERR_BAD_PRECISION:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_NOT_COMPILED: return TGA_ERR_TYPE;
        default: return TGA_ERR_READ;
    }
}

int orientation_of(const jpeg_decompress_struct& decoder) {
    for (jpeg_saved_marker_ptr marker = decoder.marker_list; marker; marker = marker->next) {
        if (marker->marker == EXIF_MARKER && marker->data_length > sizeof EXIF_HEADER &&
            std::memcmp(marker->data, EXIF_HEADER, sizeof EXIF_HEADER) == 0)
            return exif_orientation(marker->data, marker->data_length);
    }
    return 1;
}

void record_facts(const jpeg_decompress_struct& decoder, PictureFacts* facts) {
    facts->known = true;
    facts->width = static_cast<int>(decoder.image_width);
    facts->height = static_cast<int>(decoder.image_height);
    facts->channels = decoder.num_components;
    facts->bits = decoder.data_precision;
    facts->interlaced = decoder.progressive_mode != 0;
    facts->cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    facts->orientation = orientation_of(decoder);
}

// libjpeg gives the inks as stored, and a JPEG stores them inverted, as Adobe's
// programs write them (255: no ink); each becomes R, G, B where it lies.
void inks_to_colour(std::uint8_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned c = pixels[4 * i], m = pixels[4 * i + 1], y = pixels[4 * i + 2], k = pixels[4 * i + 3];
        // k - (255 - ink) * k / 255, rounded as 8-bit products are (x + 128 + (x + 128) / 256) / 256.
        const auto channel = [k](unsigned ink) {
            const unsigned product = (255 - ink) * k + 128;
            return static_cast<std::uint8_t>(k - (((product >> 8) + product) >> 8));
        };
        pixels[3 * i] = channel(c);
        pixels[3 * i + 1] = channel(m);
        pixels[3 * i + 2] = channel(y);
    }
}

// Room for `wanted` bytes of rows, at most `whole`: the buffer doubles, so that
// its growth costs a few copies, if any (the largest come from the system, and
// grow where they lie).
bool make_room(JpegRead* read, std::size_t wanted, std::size_t whole) {
    if (wanted <= read->stored_room) return true;
    const std::size_t first = whole / static_cast<std::size_t>(read->facts->height) * FIRST_ROWS;
    const std::size_t room = std::min(whole, std::max({wanted, 2 * read->stored_room, first}));
    auto* grown = static_cast<std::uint8_t*>(std::realloc(read->stored, room));
    if (!grown) return false;
    read->stored = grown;
    read->stored_room = room;
    return true;
}

// Whether a progressive file of `size` bytes can hold every block of one of its
// components, at a bit a block: libjpeg keeps every coefficient of such a file,
// from the start. Arithmetic coding, which can take less than a bit a block, and
// a sequential file, whose rows are decoded as they come, need no such check.
bool holds_its_blocks(const jpeg_decompress_struct& decoder, std::size_t size) {
    if (!decoder.progressive_mode || decoder.arith_code) return true;
    std::uint64_t fewest = UINT64_MAX;
    const std::uint64_t block_width = 8 * static_cast<std::uint64_t>(decoder.max_h_samp_factor);
    const std::uint64_t block_height = 8 * static_cast<std::uint64_t>(decoder.max_v_samp_factor);
    for (int c = 0; c < decoder.num_components; ++c) {
        const jpeg_component_info& component = decoder.comp_info[c];
        const std::uint64_t across =
            (decoder.image_width * static_cast<std::uint64_t>(component.h_samp_factor) + block_width - 1) /
            block_width;
        const std::uint64_t down =
            (decoder.image_height * static_cast<std::uint64_t>(component.v_samp_factor) + block_height - 1) /
            block_height;
        fewest = std::min(fewest, across * down);
    }
    return fewest <= 8 * static_cast<std::uint64_t>(size);
}

// Everything between setjmp and a longjmp from libjpeg: no object with a destructor.
int read_picture(JpegRead* read) {
    jpeg_decompress_struct* decoder = &read->decoder;
    if (setjmp(read->errors.jump)) return status_of(read->errors.manager.msg_code);
    jpeg_create_decompress(decoder);
    jpeg_mem_src(decoder, read->bytes, static_cast<unsigned long>(read->size));
    jpeg_save_markers(decoder, EXIF_MARKER, MOST_MARKER_BYTES);
    jpeg_read_header(decoder, TRUE);
    record_facts(*decoder, read->facts);
    const PictureFacts& facts = *read->facts;
    const bool turned = orientation_swaps_sides(facts.orientation);
    const bool grey = decoder->jpeg_color_space == JCS_GRAYSCALE;
    const int pixel_bytes = grey ? 1 : 3;
    if (!holds_its_blocks(*decoder, read->size))
        return picture_refuse(read->image, TGA_ERR_READ, FORMAT,
                              "file of %zu bytes is too short to hold its %d x %d pixels", read->size, facts.width,
                              facts.height);
    if (picture_check_size(read->image, FORMAT, turned ? facts.height : facts.width,
                           turned ? facts.width : facts.height, 8 * pixel_bytes, read->most_bytes) != TGA_OK)
        return read->image->status;
    if (read->header_only) return TGA_OK;
    decoder->mem->max_memory_to_use = MEMORY_A_PIXEL * static_cast<long>(facts.width) * facts.height + MEMORY_BESIDE;
    decoder->out_color_space = grey ? JCS_GRAYSCALE : facts.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(decoder);
    const int stored_bytes = decoder->output_components;
    const std::size_t row_bytes = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(pixel_bytes);
    if (stored_bytes == 4) {
        read->strip = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(facts.width) * 4 * STRIP_ROWS));
        if (!read->strip)
            return picture_refuse(read->image, TGA_ERR_MEMORY, FORMAT, "decoder's rows do not fit in memory");
    }
    const std::size_t height = static_cast<std::size_t>(facts.height);
    JSAMPROW rows[STRIP_ROWS];
    while (decoder->output_scanline < decoder->output_height) {
        const std::size_t first = decoder->output_scanline;
        const std::size_t count = std::min<std::size_t>(STRIP_ROWS, height - first);
        if (!make_room(read, (first + count) * row_bytes, height * row_bytes))
            return picture_refuse(read->image, TGA_ERR_MEMORY, FORMAT, "picture's pixels do not fit in memory");
        for (std::size_t i = 0; i < count; ++i)
            rows[i] = stored_bytes == 4 ? read->strip + i * static_cast<std::size_t>(facts.width) * 4
                                        : read->stored + (first + i) * row_bytes;
        std::size_t got = 0;
        while (got < count) {
            const JDIMENSION n = jpeg_read_scanlines(decoder, rows + got, static_cast<JDIMENSION>(count - got));
            if (n == 0) return picture_refuse(read->image, TGA_ERR_READ, FORMAT, "file ends inside its pixels");
            got += n;
        }
        if (stored_bytes == 4) {
            for (std::size_t i = 0; i < count; ++i) {
                inks_to_colour(rows[i], static_cast<std::size_t>(facts.width));
                std::memcpy(read->stored + (first + i) * row_bytes, rows[i], row_bytes);
            }
        }
    }
    return TGA_OK;
}

// The decoded rows, as stored, made the record's pixels, the picture as it is
// seen, bottom row first: in place where the orientation keeps rows rows (a
// reversal of their order, a mirror of each), else placed into a new buffer.
int arrange_rows(JpegRead* read) {
    TgaImage* image = read->image;
    const PictureFacts& facts = *read->facts;
    const auto pixel_bytes = static_cast<std::size_t>(image->bits_per_pixel / 8);
    const std::size_t width = static_cast<std::size_t>(facts.width), height = static_cast<std::size_t>(facts.height);
    const std::size_t row_bytes = width * pixel_bytes;
    if (orientation_swaps_sides(facts.orientation)) {
        if (picture_allocate(image, FORMAT) != TGA_OK) return TGA_ERR_MEMORY;
        place_oriented_rows(image, facts.orientation, read->stored, 0, facts.height, facts.width, facts.height,
                            static_cast<int>(pixel_bytes));
        return TGA_OK;
    }
    // Stored top row first, the record bottom row first: as stored (1) and
    // mirrored left to right (2) the rows trade places; turned half round (3)
    // and mirrored top to bottom (4) they stay.
    const bool reverse = facts.orientation == 1 || facts.orientation == 2;
    const bool mirror = facts.orientation == 2 || facts.orientation == 3;
    std::uint8_t* pixels = read->stored;
    if (mirror) {
        for (std::size_t y = 0; y < height; ++y) {
            std::uint8_t* row = pixels + y * row_bytes;
            for (std::size_t left = 0, right = width - 1; left < right; ++left, --right)
                std::swap_ranges(row + left * pixel_bytes, row + (left + 1) * pixel_bytes, row + right * pixel_bytes);
        }
    }
    if (reverse) {
        for (std::size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels + top * row_bytes, pixels + (top + 1) * row_bytes, pixels + bottom * row_bytes);
    }
    image->pixels = pixels;
    read->stored = nullptr;
    return TGA_OK;
}

}  // namespace

TgaImage* jpeg_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::uint64_t most_bytes,
                      bool header_only) {
    TgaImage* image = picture_record();
    if (!image) return nullptr;
    JpegRead read{};
    read.bytes = bytes;
    read.size = size;
    read.facts = facts;
    read.most_bytes = most_bytes;
    read.header_only = header_only;
    read.image = image;
    read.decoder.err = jpeg_std_error(&read.errors.manager);
    read.errors.manager.error_exit = on_error_exit;
    read.errors.manager.emit_message = on_message;
    int status = read_picture(&read);
    if (status == TGA_OK && !header_only) status = arrange_rows(&read);
    if (status != TGA_OK && image->status == TGA_OK) {
        const int code = read.errors.manager.msg_code;
        if (code == JERR_NO_BACKING_STORE) {
            picture_refuse(image, status, FORMAT, "picture needs more memory to decode than its size allows");
        } else if (code == JWRN_JPEG_EOF) {
            picture_refuse(image, status, FORMAT, "file ends early, before its pixels do");
        } else if (status == TGA_ERR_TYPE) {
            picture_refuse(image, status, FORMAT, "picture is of a kind libjpeg does not read: \"%s\"",
                           read.errors.message);
        } else {
            picture_refuse(image, status, FORMAT, "file is damaged: libjpeg says \"%s\"", read.errors.message);
        }
    }
    jpeg_destroy_decompress(&read.decoder);
    std::free(read.strip);
    std::free(read.stored);
    return image;
}
