// The decoder's entry points: tga_decode and tga_decode_memory, and the same
// with the caller's options (tga_decode_with, tga_decode_memory_with), for every
// kind of TGA file, through one source of bytes (source/source.h) and one way
// from the header to the result (decode_from below, a step a line).
//
// The routes inside exist for speed, each timed by the benchmark (bench/):
//   - a small regular file read whole, with one read, then decoded from memory
//     (source/source.cpp), so that a small file costs little beyond its reading;
//   - a larger file streamed, its pixels through an input buffer that keeps each
//     byte at its offset within the page (source/source.cpp): memory bounded
//     whatever the file's size, and the kernel's fast copy;
//   - the reader's path for uncompressed 8-bit grey, 24- and 32-bit files stored
//     left to right, which need no more than tga_load does (decode/rows.cpp);
//   - a driver for each other kind of file: uncompressed pixels converted
//     (decode/converted.cpp), run-length packets (decode/packets.cpp), short
//     packets many to a call (simd/short_packets.cpp), both set up alike
//     (decode/result.cpp);
//   - the AVX2 forms of the red/blue exchange and of the short packets, and the
//     AVX-512 VBMI forms of the exchange and of the colour map's look-up, beside
//     the plain loops (simd/dispatch.h).
// A pipe is no route of its own: it is read to its end and decoded from memory.

#include "decode/alpha.h"
#include "decode/form.h"
#include "decode/result.h"
#include "decode/rows.h"
#include "format/layout.h"
#include "format/parse.h"
#include "format/read.h"
#include "format/reasons.h"
#include "source/source.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>

using namespace texturen::detail;

namespace {

// The caller's limit on the result's pixel bytes (0: none), and what a refused
// result would have taken.
struct PixelLimit {
    std::uint64_t most;
    std::uint64_t wanted;
};

std::uint64_t most_pixel_bytes(const TgaDecodeOptions* options) { return options ? options->max_pixel_bytes : 0; }

// Everything after the source is open, in the order of the file: the header and
// what the header alone refuses; a pipe's bytes to their end, for the footer; the
// extension area's attributes, for an alpha the file carries; the form; the
// caller's limit on the result's bytes, before a pixel is read or its buffer
// reserved; the pixels through the driver for the file's kind; the alpha
// settled; the record. Returns the status; sets image->pixels only on success,
// and then the result's type and depth.
int decode_from(Source& in, FileHeader* header, TgaImage* image, PixelLimit* limit) {
    int status = take_header(in, header, image);
    Form form{};
    if (status == TGA_OK) status = form_from_header(*header, &form);
    if (status == TGA_OK) status = read_to_end(in);
    if (status != TGA_OK) return status;
    if (form.alpha) heed_attributes(*header, extension_attributes(in, *header), &form);
    const std::uint64_t result_bytes = static_cast<std::uint64_t>(header->width) *
                                       static_cast<std::uint64_t>(header->height) *
                                       static_cast<std::uint64_t>(form.out_bytes);
    if (limit->most != 0 && result_bytes > limit->most) {
        limit->wanted = result_bytes;
        return TGA_ERR_MEMORY;
    }
    std::uint8_t* pixels = nullptr;
    if (rows_as_they_lie(form)) {
        status = read_pixel_block(in, *header, form.out_bytes, &pixels);
    } else {
        status = decode_spans(in, *header, form, form.run_length ? decode_packets : convert_pixels, &pixels);
    }
    if (status != TGA_OK) return status;
    settle_alpha(form, pixels, static_cast<std::int64_t>(header->width) * header->height);
    image->pixels = pixels;
    image->image_type = result_image_type(form);
    image->bits_per_pixel = result_bits(form);
    return TGA_OK;
}

}  // namespace

TgaImage* tga_decode_with(const char* path, const TgaDecodeOptions* options) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    Source in;
    FileHeader header{};
    PixelLimit limit{most_pixel_bytes(options), 0};
    image->status = open_source(path, HEADER_SIZE, &in);
    if (image->status == TGA_OK) image->status = decode_from(in, &header, image, &limit);
    Refusal refusal = refusal_of(in, header, false);
    refusal.pixel_limit = limit.most;
    refusal.pixel_bytes = limit.wanted;
    explain(image, refusal);
    close_source(&in);
    return image;
}

TgaImage* tga_decode_memory_with(const void* data, size_t size, const TgaDecodeOptions* options) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    Source in;
    FileHeader header{};
    PixelLimit limit{most_pixel_bytes(options), 0};
    memory_source(static_cast<const std::uint8_t*>(data), size, &in);
    image->status = data ? decode_from(in, &header, image, &limit) : TGA_ERR_OPEN;
    Refusal refusal = refusal_of(in, header, false);
    refusal.memory = true;
    refusal.pixel_limit = limit.most;
    refusal.pixel_bytes = limit.wanted;
    explain(image, refusal);
    close_source(&in);
    return image;
}

TgaImage* tga_decode(const char* path) { return tga_decode_with(path, nullptr); }

TgaImage* tga_decode_memory(const void* data, size_t size) { return tga_decode_memory_with(data, size, nullptr); }
