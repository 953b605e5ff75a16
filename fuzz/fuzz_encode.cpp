// The fuzz target of tga_encode and tga_write_as: a picture and options from the
// input, then what comes out decoded again. Each outcome must be the picture
// itself, in the form asked for, or a refusal for a reason tga.h names.
//
// Input: options (bit 0 run_length, 1 top_first, 2 colour_map, 3 an ID, 4 tga2,
// 5 pixels as indices into a palette from the input, 6 an ID of 256 bytes and
// more, 7 also through tga_write_as), width and height (16 bits each,
// little-endian, signed), the depth, the ID's length and text; with bit 5 the
// palette's size less one and its colours; then the pixels (or their indices).

#include "fuzz_file.h"
#include "fuzz_record.h"
#include "texturen/tga.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A reader of the input that gives zeros past its end.
struct Input {
    const std::uint8_t* data;
    std::size_t size, at;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::size_t left() const { return size - std::min(at, size); }
};

std::size_t colours_of(const Bytes& pixels, std::size_t bpp) {
    std::set<Bytes> seen;
    for (std::size_t i = 0; i + bpp <= pixels.size() && seen.size() <= 256; i += bpp)
        seen.emplace(pixels.begin() + static_cast<long>(i), pixels.begin() + static_cast<long>(i + bpp));
    return seen.size();
}

// The pixel data's packets, row by row: none may cross a row's end, and each row
// stays within its bound.
void check_packets(const Bytes& file, std::size_t at, std::size_t end, int width, int height, int bpp) {
    for (int row = 0; row < height; ++row) {
        const std::size_t start = at;
        int pixels = 0;
        while (pixels < width) {
            FUZZ_CHECK(at < end);
            const int count = (file[at] & 127) + 1;
            at += 1 + static_cast<std::size_t>((file[at] & 0x80) ? bpp : count * bpp);
            pixels += count;
        }
        FUZZ_CHECK(pixels == width);
        FUZZ_CHECK(at - start <= static_cast<std::size_t>(width * bpp + (width + 127) / 128));
    }
    FUZZ_CHECK(at == end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile file = fuzz_file_open("fuzz-encode");
    Input in{data, size, 0};
    const std::uint8_t flags = in.byte();
    TgaWriteOptions options{};
    options.run_length = flags & 1;
    options.top_first = flags & 2;
    options.colour_map = flags & 4;
    options.tga2 = flags & 16;
    const bool palette = flags & 32;
    const int lo_w = in.byte(), hi_w = in.byte(), lo_h = in.byte(), hi_h = in.byte();
    const auto width = static_cast<std::int16_t>(lo_w | hi_w << 8);
    const auto height = static_cast<std::int16_t>(lo_h | hi_h << 8);
    const std::uint8_t bits = in.byte();
    std::size_t id_length = in.byte();
    std::string id;
    for (std::size_t i = 0; i < id_length; ++i) id += static_cast<char>(in.byte() | 1);  // no zero inside
    if (flags & 64) id = std::string(256 + id_length, 'i');
    if (flags & 8 || flags & 64) options.id = id.c_str();

    const std::size_t bpp = bits / 8;
    const std::int64_t count = width < 0 || height < 0 ? -1 : static_cast<std::int64_t>(width) * height;
    Bytes pixels;
    bool have_pixels = false;
    if (count >= 0 && bpp > 0) {
        if (palette) {
            const std::size_t entries = in.byte() + 1u;
            Bytes colours;
            for (std::size_t i = 0; i < entries * bpp; ++i) colours.push_back(in.byte());
            if (static_cast<std::int64_t>(in.left()) >= count) {
                for (std::int64_t i = 0; i < count; ++i) {
                    const std::size_t entry = in.byte() % entries;
                    pixels.insert(pixels.end(), colours.begin() + static_cast<long>(entry * bpp),
                                  colours.begin() + static_cast<long>((entry + 1) * bpp));
                }
                have_pixels = true;
            }
        } else if (static_cast<std::int64_t>(in.left()) >= count * static_cast<std::int64_t>(bpp)) {
            pixels.assign(data + in.at, data + in.at + count * static_cast<std::int64_t>(bpp));
            have_pixels = true;
        }
    }
    TgaImage image{};
    image.status = TGA_OK;
    image.image_type = bits == 8 ? 3 : 2;
    image.bits_per_pixel = bits;
    image.width = width;
    image.height = height;
    image.pixels = have_pixels && !pixels.empty() ? pixels.data() : nullptr;

    // What tga.h says must come of it.
    int expected = TGA_OK;
    if (bits != 8 && bits != 24 && bits != 32)
        expected = TGA_ERR_TYPE;
    else if (count < 0)
        expected = TGA_ERR_TYPE;
    else if (count > 0 && !image.pixels)
        expected = TGA_ERR_TYPE;
    else if (options.id && std::strlen(options.id) > 255)
        expected = TGA_ERR_TYPE;
    else if (options.colour_map && bits != 8 && colours_of(pixels, bpp) > 256)
        expected = TGA_ERR_COLORMAP;

    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&image);  // must be overwritten
    std::size_t length = 12345;
    const int status = tga_encode(&image, &options, &bytes, &length);
    FUZZ_CHECK(status == expected);
    if (flags & 128) {
        const Bytes before{'o', 'l', 'd'};
        fuzz_file_fill(file, before.data(), before.size());
        FUZZ_CHECK(tga_write_as(file.path.c_str(), &image, &options) == expected);
        if (status != TGA_OK) FUZZ_CHECK(fuzz_file_bytes(file) == before);
        if (status == TGA_OK) FUZZ_CHECK(fuzz_file_bytes(file) == Bytes(bytes, bytes + length));
    }
    if (status != TGA_OK) {
        FUZZ_CHECK(bytes == nullptr && length == 0);
        return 0;
    }
    const Bytes out(bytes, bytes + length);
    std::free(bytes);

    // The header says what was asked for.
    const bool mapped = options.colour_map && bits != 8;
    FUZZ_CHECK(out.size() >= 18);
    FUZZ_CHECK(out[0] == (options.id ? std::strlen(options.id) : 0));
    FUZZ_CHECK(out[1] == (mapped ? 1 : 0));
    FUZZ_CHECK(out[2] == (mapped ? 1 : bits == 8 ? 3 : 2) + (options.run_length ? 8 : 0));
    FUZZ_CHECK(out[17] == ((options.top_first ? 0x20 : 0) | (bits == 32 ? 8 : 0)));
    if (options.id) FUZZ_CHECK(std::memcmp(out.data() + 18, options.id, out[0]) == 0);
    const std::size_t map_bytes = mapped ? static_cast<std::size_t>(out[5] | out[6] << 8) * bpp : 0;
    const std::size_t start = 18 + out[0] + map_bytes;
    // A 32-bit picture of alpha 0 everywhere gets the area that vouches for its
    // alpha, asked for or not.
    const bool area = options.tga2 || (bits == 32 && count > 0 && fuzz_decoded_without_area(pixels, bits) != pixels);
    FUZZ_CHECK(out.size() >= 18 + (area ? 521u : 0u));
    const std::size_t end = out.size() - (area ? 521 : 0);
    FUZZ_CHECK(start <= end);
    if (area) FUZZ_CHECK(std::memcmp(out.data() + out.size() - 18, "TRUEVISION-XFILE.", 18) == 0);
    const int file_bpp = mapped ? 1 : static_cast<int>(bpp);
    if (options.run_length) {
        check_packets(out, start, end, width, height, file_bpp);
    } else {
        FUZZ_CHECK(end - start == static_cast<std::size_t>(count) * static_cast<std::size_t>(file_bpp));
    }

    // And the decoder reads the picture back.
    fuzz_file_fill(file, out.data(), out.size());
    TgaImage* back = tga_decode(file.path.c_str());
    FUZZ_CHECK(back != nullptr && back->status == TGA_OK);
    FUZZ_CHECK(back->bits_per_pixel == bits && back->width == width && back->height == height);
    // Every picture, alpha 0 everywhere among them, comes back as it went in.
    FUZZ_CHECK(pixels.empty() || std::memcmp(back->pixels, pixels.data(), pixels.size()) == 0);
    tga_free(back);
    return 0;
}
