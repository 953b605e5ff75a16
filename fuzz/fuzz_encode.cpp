// The fuzz target of tga_encode and tga_write_as: a picture and options from the
// input, then what comes out decoded again. Each outcome must be the picture
// itself, in the form asked for, or a refusal for a reason tga.h names.
//
// Input: options (bit 0 run_length, 1 top_first, 2 colour_map, 3 an ID, 4 tga2,
// 5 pixels as indices into a palette from the input, 6 an ID of 256 bytes and
// more, 7 also through tga_write_as), width and height (16 bits each,
// little-endian, signed), the depth, the ID's length and text; with bit 5 the
// palette's size less one and its colours; then the pixels (or their indices);
// then what tga_encode_with is to keep: the ID field's length and bytes, the
// extension area's texts and numbers.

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

// A text field of the record, `room` bytes, filled from the input but for its
// last byte.
void fill_text(Input& in, char* into, std::size_t room) {
    for (std::size_t i = 0; i + 1 < room; ++i) into[i] = static_cast<char>(in.byte());
}

// What the query reads back of a text kept in a field of `field` bytes: up to its
// first zero, and at most field - 1 bytes.
std::string kept_text(const char* text, std::size_t field) { return std::string(text, strnlen(text, field - 1)); }

// The picture written again through tga_encode_with, keeping an ID field and an
// extension area made of the rest of the input: the query reads them back, the
// software is the writer's, one area ends the file, and the pixels decode as
// they went in.
void check_kept(Input& in, const TgaImage& image, const TgaWriteOptions& options, const Bytes& pixels) {
    TgaInfo kept{};
    kept.id_bytes = in.byte();
    for (std::size_t i = 0; i < kept.id_bytes; ++i) kept.id[i] = static_cast<char>(in.byte());
    kept.has_extension_area = true;
    fill_text(in, kept.author, sizeof kept.author);
    for (auto& line : kept.comments) fill_text(in, line, sizeof line);
    fill_text(in, kept.job, sizeof kept.job);
    const auto number = [&in] { return static_cast<std::uint16_t>(in.byte() | in.byte() << 8); };
    for (std::uint16_t& n : kept.date_time) n = number();
    for (std::uint16_t& n : kept.job_time) n = number();
    kept.key_colour = static_cast<std::uint32_t>(number()) << 16 | number();
    kept.aspect_numerator = number();
    kept.aspect_denominator = number();
    kept.gamma_numerator = number();
    kept.gamma_denominator = number();

    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    FUZZ_CHECK(tga_encode_with(&image, &options, &kept, &bytes, &length) == TGA_OK);
    TgaInfo got;
    FUZZ_CHECK(tga_info_memory(bytes, length, &got) == TGA_OK);
    const std::string id = options.id ? std::string(options.id) : std::string(kept.id, kept.id_bytes);
    FUZZ_CHECK(std::string(got.id, got.id_bytes) == id);
    FUZZ_CHECK(got.has_extension_area && got.extension_offset + 521 == length);
    FUZZ_CHECK(std::string(got.author) == kept_text(kept.author, 41));
    for (int line = 0; line < 4; ++line)
        FUZZ_CHECK(std::string(got.comments[line]) == kept_text(kept.comments[line], 81));
    FUZZ_CHECK(std::string(got.job) == kept_text(kept.job, 41));
    FUZZ_CHECK(std::memcmp(got.date_time, kept.date_time, sizeof got.date_time) == 0);
    FUZZ_CHECK(std::memcmp(got.job_time, kept.job_time, sizeof got.job_time) == 0);
    FUZZ_CHECK(got.key_colour == kept.key_colour);
    FUZZ_CHECK(got.aspect_numerator == kept.aspect_numerator && got.aspect_denominator == kept.aspect_denominator);
    FUZZ_CHECK(got.gamma_numerator == kept.gamma_numerator && got.gamma_denominator == kept.gamma_denominator);
    FUZZ_CHECK(std::string(got.software_id) == "texturen");
    FUZZ_CHECK(got.attributes_type == (image.bits_per_pixel == 32 ? 3 : 0));
    TgaImage* back = tga_decode_memory(bytes, length);
    FUZZ_CHECK(back != nullptr && back->status == TGA_OK);
    FUZZ_CHECK(pixels.empty() || std::memcmp(back->pixels, pixels.data(), pixels.size()) == 0);
    tga_free(back);
    std::free(bytes);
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
            in.at += static_cast<std::size_t>(count) * bpp;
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
    check_kept(in, image, options, pixels);
    return 0;
}
