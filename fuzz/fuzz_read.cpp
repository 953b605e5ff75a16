// The reader's fuzz target: any bytes, as a file, through tga_load; then
// tga_to_grey of what loaded; then tga_write of that and tga_load of the written
// file, which must give back the same record. Each step is checked against what
// the bytes themselves say, so a wrong status or a wrong pixel stops the run as
// surely as a bad memory access does.

#include "fuzz_file.h"
#include "fuzz_record.h"
#include "grey_formula.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t le16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// What a file of these bytes must load as: the status, and on success the
// picture in memory order (bottom row first, R before B).
struct Expected {
    int status;
    Bytes pixels;
};

Expected expected_load(const std::uint8_t* data, std::size_t size) {
    // Status tests in the reader's order: the type decides first, even for a
    // file too short to hold a whole header (an empty file has type 0).
    const int type = size > 2 ? data[2] : 0;
    if (type == 1) return {TGA_ERR_COLORMAP, {}};
    if (type != 2 && type != 3) return {TGA_ERR_TYPE, {}};
    if (size < 18) return {TGA_ERR_READ, {}};
    const auto width = static_cast<std::int16_t>(le16(data + 12));
    const auto height = static_cast<std::int16_t>(le16(data + 14));
    if (width < 0 || height < 0) return {TGA_ERR_TYPE, {}};
    // 9 to 31 bits that are not whole bytes (15 bits and the like) are refused.
    const int bits = data[16];
    if (bits > 8 && bits < 32 && bits % 8 != 0) return {TGA_ERR_TYPE, {}};

    // Pixels follow the ID field and any colour map a true-colour file carries.
    std::int64_t start = 18 + static_cast<std::int64_t>(data[0]);
    if (data[1] == 1) start += static_cast<std::int64_t>(le16(data + 5)) * ((data[7] + 7) / 8);
    const std::int64_t bytes_per_pixel = data[16] / 8;
    const std::int64_t row_bytes = width * bytes_per_pixel;
    const std::int64_t pixel_bytes = row_bytes * height;
    if (start + pixel_bytes > static_cast<std::int64_t>(size)) return {TGA_ERR_READ, {}};

    const bool top_first = (data[17] & 0x20) != 0;
    Bytes pixels;
    pixels.reserve(static_cast<std::size_t>(pixel_bytes));
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int64_t file_row = top_first ? height - 1 - row : row;
        const std::uint8_t* from = data + start + file_row * row_bytes;
        pixels.insert(pixels.end(), from, from + row_bytes);
    }
    if (bytes_per_pixel >= 3)
        for (std::size_t i = 0; i < pixels.size(); i += static_cast<std::size_t>(bytes_per_pixel))
            std::swap(pixels[i], pixels[i + 2]);
    return {TGA_OK, pixels};
}

void check_load(const TgaImage* image, const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(image != nullptr);
    const Expected expected = expected_load(data, size);
    FUZZ_CHECK(image->status == expected.status);
    FUZZ_CHECK((image->pixels != nullptr) == (image->status == TGA_OK));
    // A refused file keeps the header fields that were read.
    fuzz_check_header_kept(image, data, size);
    if (image->status == TGA_OK) FUZZ_CHECK(fuzz_pixels_of(image) == expected.pixels);
}

void check_grey(TgaImage* image) {
    const TgaImage before = *image;
    const Bytes colour = fuzz_pixels_of(image);
    tga_to_grey(image);
    const int bytes_per_pixel = before.bits_per_pixel / 8;
    FUZZ_CHECK(image->width == before.width && image->height == before.height);
    if (before.bits_per_pixel == 8 || bytes_per_pixel < 3) {
        FUZZ_CHECK(image->pixels == before.pixels && image->bits_per_pixel == before.bits_per_pixel);
        FUZZ_CHECK(image->image_type == before.image_type && image->status == before.status);
        FUZZ_CHECK(fuzz_pixels_of(image) == colour);
        return;
    }
    FUZZ_CHECK(image->bits_per_pixel == 8 && image->image_type == 3 && image->pixels != nullptr);
    const Bytes grey = fuzz_pixels_of(image);
    FUZZ_CHECK(grey.size() * static_cast<std::size_t>(bytes_per_pixel) == colour.size());
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint8_t* rgb = colour.data() + i * static_cast<std::size_t>(bytes_per_pixel);
        FUZZ_CHECK(grey[i] == grey_formula(rgb[0], rgb[1], rgb[2]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile in = fuzz_file_open("fuzz-read-in");
    static const FuzzFile out = fuzz_file_open("fuzz-read-out");
    fuzz_file_fill(in, data, size);

    TgaImage* image = tga_load(in.path.c_str());
    check_load(image, data, size);
    if (image->status == TGA_OK) {
        check_grey(image);
        fuzz_check_written_back(image, out, {tga_load});
    }
    tga_free(image);
    return 0;
}
