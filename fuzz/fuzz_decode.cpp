// The decoder's fuzz target: any bytes, as a file, through tga_decode. What it
// returns is checked against a second decoder written here, as plainly as the
// format allows (one pixel at a time, each byte fetched with a bounds check, no
// buffer larger than the picture), so that a wrong status or a wrong pixel stops
// the run as surely as a bad memory access does. Under the address sanitizer the
// largest single allocation the decoder makes is measured too: it must fit what
// the file can hold. What decoded is then written with tga_write and must load
// back, through tga_load and tga_decode alike, as the same picture. Every input
// is also decoded from memory, straight from libFuzzer's buffer of exactly its
// size, from the file through the decoder's stream (which a file this small
// would otherwise not take), and through a pipe, and each must give the record
// that the file gave.

#include "fuzz_file.h"
#include "fuzz_record.h"
#include "largest_allocation.h"
#include "testing/switches.h"
#include "texturen/tga.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace texturen::detail;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t le16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// The file, with every read checked against its end.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    bool past_end;

    std::uint8_t next() {
        if (at >= size) {
            past_end = true;
            return 0;
        }
        return data[at++];
    }
};

struct Colour {
    std::uint8_t r, g, b, a;
};

// 5-bit channels widen as v * 255 / 31, as stb_image and Pillow widen them.
std::uint8_t widen5(unsigned v) { return static_cast<std::uint8_t>(v * 255 / 31); }

// A pixel or colour-map entry of `bits` bits, in the file's byte order.
Colour colour_of(const std::uint8_t* bytes, int bits) {
    switch (bits) {
        case 15:
        case 16: {
            const unsigned v = le16(bytes);
            return {widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31),
                    static_cast<std::uint8_t>((v & 0x8000) ? 255 : 0)};
        }
        case 24: return {bytes[2], bytes[1], bytes[0], 255};
        default: return {bytes[2], bytes[1], bytes[0], bytes[3]};
    }
}

bool valid_depth(int kind, int bits) {
    if (kind == 1) return bits == 8 || bits == 16;
    if (kind == 2) return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    return bits == 8 || bits == 16;
}

bool valid_entry_bits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// The attributes type of a TGA 2.0 extension area, or -1 when the file has none:
// a footer signature in its last 26 bytes whose extension-area offset points at
// 495 bytes inside the file, before the footer, and not before `data_end`, where
// the image data may have ended at the earliest.
int attributes_type(const std::uint8_t* data, std::size_t size, std::uint64_t data_end) {
    static const char signature[18] = "TRUEVISION-XFILE.";
    if (size < 18 + 26) return -1;
    const std::uint8_t* footer = data + size - 26;
    if (std::memcmp(footer + 8, signature, sizeof signature) != 0) return -1;
    const std::uint64_t offset = le16(footer) | static_cast<std::uint64_t>(le16(footer + 2)) << 16;
    if (offset < 18 || offset < data_end || offset + 495 > size - 26) return -1;
    return data[offset + 494];
}

// The alpha of a decoded picture (R, G, B, A) as its extension area's attributes
// type has it: premultiplied (4) colours divided out, rounded, at most 255, alpha
// 0 kept; otherwise alpha 0 in every pixel made 255, unless the area says 3.
void settle_alpha(Bytes& pixels, int attributes) {
    if (attributes == 4) {
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const int a = pixels[i + 3];
            if (a == 0) continue;
            for (std::size_t c = i; c < i + 3; ++c)
                pixels[c] = static_cast<std::uint8_t>(std::min(255, (pixels[c] * 255 + a / 2) / a));
        }
        return;
    }
    if (attributes == 3) return;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 3] != 0) return;
    }
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i + 3] = 255;
}

// What a file of these bytes must decode as: the status, and on success the depth
// and the picture in memory order (bottom row first, left to right, R, G, B, A).
struct Expected {
    int status;
    int bits;
    Bytes pixels;
};

Expected reference_decode(const std::uint8_t* data, std::size_t size) {
    const int type = size > 2 ? data[2] : 0;
    const int kind = type & 7;
    const bool rle = (type & 8) != 0;
    const bool known_type = (type & ~8) == kind && kind >= 1 && kind <= 3;
    if (!known_type) return {TGA_ERR_TYPE, 0, {}};
    if (size < 18) return {TGA_ERR_READ, 0, {}};

    const int id_length = data[0];
    const int map_type = data[1];
    const int map_first = le16(data + 3);
    const int map_length = le16(data + 5);
    const int map_bits = data[7];
    const auto width = static_cast<std::int16_t>(le16(data + 12));
    const auto height = static_cast<std::int16_t>(le16(data + 14));
    const int bits = data[16];
    const int descriptor = data[17];
    if (width < 0 || height < 0) return {TGA_ERR_TYPE, 0, {}};
    if (!valid_depth(kind, bits)) return {TGA_ERR_TYPE, 0, {}};
    if (kind == 1 && (map_type != 1 || !valid_entry_bits(map_bits))) return {TGA_ERR_COLORMAP, 0, {}};

    // The ID field, then the colour map: read whole before the pixels.
    Input in{data, size, 18, false};
    for (int i = 0; i < id_length; ++i) in.next();
    std::vector<Colour> map;
    if (map_type == 1) {
        const int entry_bytes = (map_bits + 7) / 8;
        for (int i = 0; i < map_length; ++i) {
            std::uint8_t entry[4] = {0, 0, 0, 0};
            for (int b = 0; b < entry_bytes; ++b) entry[b < 4 ? b : 3] = in.next();
            if (kind == 1) map.push_back(colour_of(entry, map_bits));
            // A 16-bit entry's top bit is alpha only when the descriptor counts it.
            if (kind == 1 && map_bits == 16 && (descriptor & 15) == 0) map.back().a = 255;
        }
    }
    if (in.past_end) return {TGA_ERR_READ, 0, {}};

    // A file can hold no more pixels than this: uncompressed, one per pixel's
    // bytes; run-length encoded, 128 per packet of a header byte and one pixel.
    // At most 4: valid_depth has refused more than 32 bits (the bound for the compiler).
    const int pixel_bytes = std::min((bits + 7) / 8, 4);
    const std::size_t left = size - in.at;
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t most = rle ? 128 * (left / (1 + pixel_bytes)) : left / pixel_bytes;
    if (count > most) return {TGA_ERR_READ, 0, {}};

    // Alpha: 32-bit pixels and map entries, the top bit of 16-bit ones when the
    // descriptor counts alpha bits, grey and alpha; unless an extension area says
    // the alpha is undefined, or that there is none where the descriptor counts
    // no alpha bits.
    bool alpha = false;
    if (kind == 1) alpha = map_bits == 32 || (map_bits == 16 && (descriptor & 15) != 0);
    if (kind == 2) alpha = bits == 32 || (bits == 16 && (descriptor & 15) != 0);
    if (kind == 3) alpha = bits == 16;
    // The image data takes at least every pixel's bytes, or a packet of a count
    // byte and a pixel for every 128.
    const std::uint64_t least = rle ? (count + 127) / 128 * (1 + pixel_bytes) : count * pixel_bytes;
    const int attributes = attributes_type(data, size, in.at + least);
    if ((attributes == 0 && (descriptor & 15) == 0) || attributes == 1 || attributes == 2) alpha = false;
    const int out_bytes = kind == 3 && !alpha ? 1 : alpha ? 4 : 3;

    Bytes pixels(static_cast<std::size_t>(count) * out_bytes);
    const bool right_first = (descriptor & 0x10) != 0, top_first = (descriptor & 0x20) != 0;
    int run_left = 0;        // pixels left in the current packet
    bool repeating = false;  // the packet repeats one pixel
    std::uint8_t pixel[4] = {0, 0, 0, 0};
    for (std::uint64_t i = 0; i < count; ++i) {
        if (rle && run_left == 0) {
            const std::uint8_t packet = in.next();
            run_left = (packet & 127) + 1;
            repeating = (packet & 128) != 0;
            if (repeating)
                for (int b = 0; b < pixel_bytes; ++b) pixel[b] = in.next();
            // A raw packet must be there whole, up to the last pixel, before any of
            // its indices counts: a file that ends inside it is short, whatever
            // the indices before the end say.
            const auto packet_left = static_cast<std::uint64_t>(run_left);
            const std::uint64_t needed = packet_left < count - i ? packet_left : count - i;
            if (!repeating && in.at + needed * pixel_bytes > size) return {TGA_ERR_READ, 0, {}};
        }
        if (!rle || !repeating)
            for (int b = 0; b < pixel_bytes; ++b) pixel[b] = in.next();
        --run_left;
        if (in.past_end) return {TGA_ERR_READ, 0, {}};

        Colour colour{};
        if (kind == 1) {
            const int index = bits == 8 ? pixel[0] : le16(pixel);
            if (index < map_first || index - map_first >= map_length) return {TGA_ERR_COLORMAP, 0, {}};
            colour = map[static_cast<std::size_t>(index - map_first)];
        } else if (kind == 2) {
            colour = colour_of(pixel, bits);
        } else {
            colour = {pixel[0], pixel[0], pixel[0], static_cast<std::uint8_t>(bits == 16 ? pixel[1] : 255)};
        }

        const std::uint64_t file_row = i / static_cast<std::uint64_t>(width);
        const std::uint64_t file_column = i % static_cast<std::uint64_t>(width);
        const std::uint64_t row = top_first ? height - 1 - file_row : file_row;
        const std::uint64_t column = right_first ? width - 1 - file_column : file_column;
        std::uint8_t* out = pixels.data() + (row * width + column) * out_bytes;
        if (out_bytes == 1) {
            out[0] = colour.r;
        } else {
            out[0] = colour.r;
            out[1] = colour.g;
            out[2] = colour.b;
            if (out_bytes == 4) out[3] = colour.a;
        }
    }
    if (out_bytes == 4) settle_alpha(pixels, attributes);
    return {TGA_OK, 8 * out_bytes, pixels};
}

// The most pixel bytes the decoder may reserve for this file: four bytes for
// every pixel the file can hold (counted as generously as the reference counts
// them, a one-byte pixel at a time), and room for the scratch that any file may
// need, the colour map of 65535 entries of 4 bytes among it.
std::size_t allocation_bound(std::size_t size) {
    const std::size_t most_pixels = 128 * (size / 2) + size;
    return 4 * most_pixels + 65536 * 4 + (256 << 10);
}

void check_decode(const TgaImage* image, const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(image != nullptr);
    const Expected expected = reference_decode(data, size);
    FUZZ_CHECK(image->status == expected.status);
    FUZZ_CHECK((image->pixels != nullptr) == (image->status == TGA_OK));
    if (image->status != TGA_OK) {
        // A refused file keeps the header fields that were read.
        fuzz_check_header_kept(image, data, size);
        return;
    }
    FUZZ_CHECK(image->bits_per_pixel == expected.bits);
    FUZZ_CHECK(image->image_type == (expected.bits == 8 ? 3 : 2));
    FUZZ_CHECK(image->width == static_cast<std::int16_t>(le16(data + 12)));
    FUZZ_CHECK(image->height == static_cast<std::int16_t>(le16(data + 14)));
    FUZZ_CHECK(fuzz_pixels_of(image) == expected.pixels);
}

// tga_decode of the input through a pipe, or null when the pipe cannot hold it
// all at once: written whole before the decoder reads (no thread to feed it),
// then closed, so that the decoder finds its end.
TgaImage* decode_through_pipe(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    bool whole =
        fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(size, 1 << 20))) >= static_cast<int>(size);
    for (std::size_t done = 0; whole && done < size;) {
        const ssize_t n = write(ends[1], data + done, size - done);
        whole = n > 0;
        done += whole ? static_cast<std::size_t>(n) : 0;
    }
    close(ends[1]);
    TgaImage* image = whole ? tga_decode(("/proc/self/fd/" + std::to_string(ends[0])).c_str()) : nullptr;
    close(ends[0]);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile in = fuzz_file_open("fuzz-decode-in");
    static const FuzzFile out = fuzz_file_open("fuzz-decode-out");
    fuzz_file_fill(in, data, size);

    std::size_t largest = 0;
    TgaImage* image = counting_allocations(&largest, [&] { return tga_decode(in.path.c_str()); });
    FUZZ_CHECK(largest <= allocation_bound(size));
    check_decode(image, data, size);

    // The same record from memory, through the stream and through a pipe.
    auto check_same = [&](TgaImage* other) {
        FUZZ_CHECK(largest <= allocation_bound(size));
        FUZZ_CHECK(other != nullptr);
        FUZZ_CHECK(other->status == image->status && other->image_type == image->image_type);
        FUZZ_CHECK(other->bits_per_pixel == image->bits_per_pixel);
        FUZZ_CHECK(other->width == image->width && other->height == image->height);
        FUZZ_CHECK((other->pixels != nullptr) == (image->pixels != nullptr));
        if (image->pixels) FUZZ_CHECK(fuzz_pixels_of(other) == fuzz_pixels_of(image));
        tga_free(other);
    };
    // An empty input may come without a buffer; null data means no input at all.
    static const std::uint8_t no_bytes = 0;
    check_same(counting_allocations(&largest, [&] { return tga_decode_memory(size > 0 ? data : &no_bytes, size); }));
    set_whole_file_limit(0);
    TgaImage* streamed = counting_allocations(&largest, [&] { return tga_decode(in.path.c_str()); });
    set_whole_file_limit(-1);
    check_same(streamed);
    TgaImage* piped = counting_allocations(&largest, [&] { return decode_through_pipe(data, size); });
    if (piped) check_same(piped);

    // Written by tga_write, the picture loads back the same through both readers.
    if (image->status == TGA_OK) fuzz_check_written_back(image, out, {tga_load, tga_decode});
    tga_free(image);
    return 0;
}
