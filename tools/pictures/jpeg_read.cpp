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
// A small file may declare a large picture: its sides cost it four bytes. Huffman
// codes, which nearly every file has, take a bit at least for each 8 x 8 block of
// a component a scan codes, and a whole file codes every block of one component
// at least: a file too short for that is refused from its header, before libjpeg
// or the record reserve anything the picture's size. Arithmetic codes can take
// less than a bit a block, and libjpeg decodes their missing data as zeros
// without a word: such a file is held to the caller's limit alone.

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
    std::uint8_t* strip;  // rows as libjpeg decodes them, a few at a time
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

// Whether a file of `size` bytes can hold every block of one of its components at
// a bit a block, as Huffman codes take them; arithmetic codes may take less.
bool holds_its_blocks(const jpeg_decompress_struct& decoder, std::size_t size) {
    if (decoder.arith_code) return true;
    std::uint64_t fewest = UINT64_MAX;
    const std::uint64_t block_width = 8 * static_cast<std::uint64_t>(decoder.max_h_samp_factor);
    const std::uint64_t block_height = 8 * static_cast<std::uint64_t>(decoder.max_v_samp_factor);
    for (int c = 0; c < decoder.num_components; ++c) {
        const jpeg_component_info& component = decoder.comp_info[c];
        const std::uint64_t across =
            (decoder.image_width * static_cast<std::uint64_t>(component.h_samp_factor) + block_width - 1) / block_width;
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
    const int seen_width = turned ? facts.height : facts.width, seen_height = turned ? facts.width : facts.height;
    // The sides first, then whether the data can hold them, then their bytes.
    if (picture_check_size(read->image, FORMAT, seen_width, seen_height, 8 * pixel_bytes, PICTURE_NO_LIMIT) != TGA_OK)
        return read->image->status;
    if (!holds_its_blocks(*decoder, read->size))
        return picture_refuse(read->image, TGA_ERR_READ, FORMAT,
                              "file of %zu bytes is too short to hold its %d x %d pixels", read->size, facts.width,
                              facts.height);
    if (picture_check_size(read->image, FORMAT, seen_width, seen_height, 8 * pixel_bytes, read->most_bytes) != TGA_OK)
        return read->image->status;
    if (read->header_only) return TGA_OK;
    decoder->mem->max_memory_to_use = MEMORY_A_PIXEL * static_cast<long>(facts.width) * facts.height + MEMORY_BESIDE;
    decoder->out_color_space = grey ? JCS_GRAYSCALE : facts.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(decoder);
    if (picture_allocate(read->image, FORMAT) != TGA_OK) return TGA_ERR_MEMORY;
    const int stored_bytes = decoder->output_components;
    const std::size_t stored_row = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(stored_bytes);
    const std::size_t row_bytes = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(pixel_bytes);
    read->strip = static_cast<std::uint8_t*>(std::malloc(stored_row * STRIP_ROWS));
    if (!read->strip) return picture_refuse(read->image, TGA_ERR_MEMORY, FORMAT, "decoder's rows do not fit in memory");
    JSAMPROW rows[STRIP_ROWS];
    for (int i = 0; i < STRIP_ROWS; ++i) rows[i] = read->strip + static_cast<std::size_t>(i) * stored_row;
    while (decoder->output_scanline < decoder->output_height) {
        const std::size_t first = decoder->output_scanline;
        std::size_t got = 0;
        while (got < STRIP_ROWS && decoder->output_scanline < decoder->output_height) {
            const JDIMENSION n = jpeg_read_scanlines(decoder, rows + got, static_cast<JDIMENSION>(STRIP_ROWS - got));
            if (n == 0) return picture_refuse(read->image, TGA_ERR_READ, FORMAT, "file ends inside its pixels");
            got += n;
        }
        if (stored_bytes == 4) {
            for (std::size_t i = 0; i < got; ++i) inks_to_colour(rows[i], static_cast<std::size_t>(facts.width));
            // The strip's rows are placed one after another: close the gaps the inks left.
            for (std::size_t i = 1; i < got; ++i) std::memmove(read->strip + i * row_bytes, rows[i], row_bytes);
        }
        place_oriented_rows(read->image, facts.orientation, read->strip, static_cast<int>(first), static_cast<int>(got),
                            facts.width, facts.height, pixel_bytes);
    }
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
