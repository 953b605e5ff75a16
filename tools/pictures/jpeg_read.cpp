// JPEG through libjpeg-turbo's libjpeg interface: baseline and progressive, grey
// (8-bit grey), colour (R, G, B) and C, M, Y, K inks (R, G, B), the photo turned
// the way its EXIF orientation says it is seen.
//
// libjpeg reports an error through error_exit, which must not return: it
// longjmps back to read_picture, which holds no object with a destructor;
// everything the read allocates hangs off a plain record the caller releases. A
// warning that the data is damaged or ends early (where libjpeg would go on with
// grey blocks) ends the read too: a broken file is refused, not shown half grey.

#include "exif_orientation.h"
#include "readers.h"
#include "result.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
// jerror.h's codes depend on what jpeglib.h's configuration says was built.
#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* FORMAT = "JPEG";

// Rows libjpeg decodes into the strip before they are placed.
constexpr int STRIP_ROWS = 16;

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
    std::int64_t most_pixels;
    TgaImage* image;
    std::uint8_t* strip;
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
    if (picture_check_size(read->image, FORMAT, turned ? facts.height : facts.width,
                           turned ? facts.width : facts.height, read->most_pixels) != TGA_OK)
        return read->image->status;
    decoder->mem->max_memory_to_use = MEMORY_A_PIXEL * static_cast<long>(read->most_pixels) + MEMORY_BESIDE;
    decoder->out_color_space = decoder->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                               : facts.cmyk                               ? JCS_CMYK
                                                                          : JCS_RGB;
    jpeg_start_decompress(decoder);
    const int stored_bytes = decoder->output_components;
    const int pixel_bytes = stored_bytes == 4 ? 3 : stored_bytes;
    if (picture_allocate(read->image, FORMAT, 8 * pixel_bytes) != TGA_OK) return TGA_ERR_MEMORY;
    const std::size_t row_bytes = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(stored_bytes);
    read->strip = static_cast<std::uint8_t*>(std::malloc(row_bytes * STRIP_ROWS));
    if (!read->strip) return picture_refuse(read->image, TGA_ERR_MEMORY, FORMAT, "decoder's rows do not fit in memory");
    JSAMPROW rows[STRIP_ROWS];
    for (int i = 0; i < STRIP_ROWS; ++i) rows[i] = read->strip + static_cast<std::size_t>(i) * row_bytes;
    while (decoder->output_scanline < decoder->output_height) {
        const int first = static_cast<int>(decoder->output_scanline);
        int got = 0;
        while (got < STRIP_ROWS && decoder->output_scanline < decoder->output_height) {
            const JDIMENSION n = jpeg_read_scanlines(decoder, rows + got, static_cast<JDIMENSION>(STRIP_ROWS - got));
            if (n == 0) return picture_refuse(read->image, TGA_ERR_READ, FORMAT, "file ends inside its pixels");
            got += static_cast<int>(n);
        }
        if (stored_bytes == 4) {
            for (int i = 0; i < got; ++i) inks_to_colour(rows[i], static_cast<std::size_t>(facts.width));
            // The strip's rows are placed one after another: close the gaps the inks left.
            for (int i = 1; i < got; ++i)
                std::memmove(read->strip + static_cast<std::size_t>(i) * (row_bytes / 4 * 3), rows[i],
                             row_bytes / 4 * 3);
        }
        place_oriented_rows(read->image, facts.orientation, read->strip, first, got, facts.width, facts.height,
                            pixel_bytes);
    }
    return TGA_OK;
}

}  // namespace

TgaImage* jpeg_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::int64_t most_pixels) {
    TgaImage* image = picture_record();
    if (!image) return nullptr;
    JpegRead read{};
    read.bytes = bytes;
    read.size = size;
    read.facts = facts;
    read.most_pixels = most_pixels;
    read.image = image;
    read.decoder.err = jpeg_std_error(&read.errors.manager);
    read.errors.manager.error_exit = on_error_exit;
    read.errors.manager.emit_message = on_message;
    const int status = read_picture(&read);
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
    return image;
}
