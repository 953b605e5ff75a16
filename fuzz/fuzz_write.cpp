// The writer's fuzz target: a width, a height and a depth from the first five
// bytes (little-endian 16-bit width and height, then the depth), pixels from the
// rest. A picture the writer takes must become exactly the header and the pixels
// in file order, and load back the same; a size or depth it must refuse leaves the file
// as it was.

#include "fuzz_file.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t* malloc_copy(const std::uint8_t* bytes, std::size_t size) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
    FUZZ_CHECK(copy != nullptr);
    if (size > 0) std::memcpy(copy, bytes, size);
    return copy;
}

// The 18 bytes the writer puts first: no ID field, no colour map, bottom row first.
Bytes header_of(const std::uint8_t* size_fields, std::uint8_t bits) {
    Bytes header(18, 0);
    header[2] = (bits == 24 || bits == 32) ? 2 : 3;
    std::memcpy(header.data() + 12, size_fields, 4);
    header[16] = bits;
    return header;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile file = fuzz_file_open("fuzz-write");
    if (size < 5) return 0;
    const auto width = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const auto height = static_cast<std::int16_t>(data[2] | (data[3] << 8));
    const std::uint8_t bits = data[4];
    const std::uint8_t* rest = data + 5;
    const std::size_t rest_size = size - 5;
    const std::int64_t bytes_per_pixel = bits / 8;

    // What was there before must stay when the writer refuses.
    const Bytes before{'o', 'l', 'd'};
    fuzz_file_fill(file, before.data(), before.size());
    const char* path = file.path.c_str();

    if (width < 0 || height < 0) {
        FUZZ_CHECK(tga_write(path, width, height, bits, malloc_copy(rest, rest_size)) == TGA_ERR_TYPE);
        FUZZ_CHECK(fuzz_file_bytes(file) == before);
        return 0;
    }
    if (bits > 8 && bits < 32 && bits % 8 != 0) {
        // A depth between whole bytes: its header would not describe its pixels.
        FUZZ_CHECK(tga_write(path, width, height, bits, malloc_copy(rest, rest_size)) == TGA_ERR_TYPE);
        FUZZ_CHECK(fuzz_file_bytes(file) == before);
        return 0;
    }
    const std::int64_t needed = static_cast<std::int64_t>(width) * height * bytes_per_pixel;
    if (needed > static_cast<std::int64_t>(rest_size)) {
        // Too few bytes for this size: the writer is handed no buffer, as a caller
        // without one would.
        FUZZ_CHECK(tga_write(path, width, height, bits, nullptr) == TGA_ERR_TYPE);
        FUZZ_CHECK(fuzz_file_bytes(file) == before);
        return 0;
    }

    const auto pixel_bytes = static_cast<std::size_t>(needed);
    // An empty image may come with or without a buffer; the input's length decides.
    std::uint8_t* pixels = pixel_bytes == 0 && rest_size % 2 == 0 ? nullptr : malloc_copy(rest, pixel_bytes);
    FUZZ_CHECK(tga_write(path, width, height, bits, pixels) == TGA_OK);

    Bytes expected = header_of(data, bits);
    const std::size_t pixels_start = expected.size();
    expected.insert(expected.end(), rest, rest + pixel_bytes);
    if (bytes_per_pixel >= 3)
        for (std::size_t i = pixels_start; i < expected.size(); i += static_cast<std::size_t>(bytes_per_pixel))
            std::swap(expected[i], expected[i + 2]);
    FUZZ_CHECK(fuzz_file_bytes(file) == expected);

    TgaImage* back = tga_load(path);
    FUZZ_CHECK(back != nullptr);
    // A depth from 9 to 31 bits that is not whole bytes does not load back: the
    // reader refuses it (tga_decode reads such files).
    if (bits > 8 && bits < 32 && bits % 8 != 0) {
        FUZZ_CHECK(back->status == TGA_ERR_TYPE && back->pixels == nullptr);
        tga_free(back);
        return 0;
    }
    FUZZ_CHECK(back->status == TGA_OK);
    FUZZ_CHECK(back->image_type == expected[2] && back->bits_per_pixel == bits);
    FUZZ_CHECK(back->width == width && back->height == height);
    FUZZ_CHECK(std::memcmp(back->pixels, rest, pixel_bytes) == 0);
    tga_free(back);
    return 0;
}
