// The query's fuzz target: any bytes through tga_info_memory, straight from
// libFuzzer's buffer of exactly their size, so that the address sanitizer stops
// any read outside them. What it says is checked against the bytes themselves,
// read here as plainly as the layout allows; against tga_info of a file of the
// same bytes, which must give the same record byte for byte; and against
// tga_load of that file, whose status and reason the query must foretell.

#include "fuzz_file.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::uint16_t le16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

std::uint32_t le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(le16(bytes)) | static_cast<std::uint32_t>(le16(bytes + 2)) << 16;
}

// The text of a field of `size` bytes: up to its first zero.
std::string text(const std::uint8_t* field, std::size_t size) {
    std::size_t length = 0;
    while (length < size && field[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

// Where the extension area begins when the bytes hold one as the decoder takes
// it, or 0: a footer signature in the last 26 bytes, an offset to 495 bytes that
// end before the footer, and not before the least image data end (every pixel,
// or run-length encoded a count byte and a pixel for every 128).
std::uint64_t extension_area_at(const std::uint8_t* data, std::size_t size) {
    static const char signature[18] = "TRUEVISION-XFILE.";
    if (size < 18 + 26 || std::memcmp(data + size - 18, signature, sizeof signature) != 0) return 0;
    const std::uint64_t offset = le32(data + size - 26);
    const std::int64_t pixels = static_cast<std::int64_t>(static_cast<std::int16_t>(le16(data + 12))) *
                                static_cast<std::int16_t>(le16(data + 14));
    const std::int64_t pixel_bytes = (data[16] + 7) / 8;
    const std::int64_t map = data[1] == 1 ? static_cast<std::int64_t>(le16(data + 5)) * ((data[7] + 7) / 8) : 0;
    const bool run_length = data[2] >= 9;
    const std::int64_t least =
        18 + data[0] + map + (run_length ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes);
    if (offset < 18 || offset + 495 > size - 26 || static_cast<std::int64_t>(offset) < least) return 0;
    return offset;
}

void check_against_bytes(const TgaInfo& info, const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(info.file_size == static_cast<std::int64_t>(size));
    FUZZ_CHECK(info.image_type == (size > 2 ? data[2] : 0));
    if (size < 18) {
        FUZZ_CHECK(info.id_bytes == 0 && !info.has_footer && !info.has_extension_area);
        return;
    }
    FUZZ_CHECK(info.id_length == data[0] && info.colour_map_type == data[1]);
    FUZZ_CHECK(info.colour_map_first == le16(data + 3) && info.colour_map_length == le16(data + 5));
    FUZZ_CHECK(info.colour_map_entry_bits == data[7]);
    FUZZ_CHECK(info.x_origin == le16(data + 8) && info.y_origin == le16(data + 10));
    FUZZ_CHECK(info.width == le16(data + 12) && info.height == le16(data + 14));
    FUZZ_CHECK(info.bits_per_pixel == data[16] && info.descriptor == data[17]);
    const std::size_t id_bytes = size - 18 < data[0] ? size - 18 : data[0];
    FUZZ_CHECK(info.id_bytes == id_bytes && std::memcmp(info.id, data + 18, id_bytes) == 0 && info.id[id_bytes] == 0);

    static const char signature[18] = "TRUEVISION-XFILE.";
    const bool footer = size >= 18 + 26 && std::memcmp(data + size - 18, signature, sizeof signature) == 0;
    FUZZ_CHECK(info.has_footer == footer);
    if (footer) FUZZ_CHECK(info.extension_offset == le32(data + size - 26));
    if (footer) FUZZ_CHECK(info.developer_offset == le32(data + size - 22));
    const std::uint64_t area = extension_area_at(data, size);
    FUZZ_CHECK(info.has_extension_area == (area != 0));
    if (area == 0) return;
    const std::uint8_t* a = data + area;
    FUZZ_CHECK(info.extension_size == le16(a));
    FUZZ_CHECK(info.author == text(a + 2, 41) && info.job == text(a + 379, 41));
    for (int line = 0; line < 4; ++line) FUZZ_CHECK(info.comments[line] == text(a + 43 + 81 * line, 81));
    FUZZ_CHECK(info.software_id == text(a + 426, 41) && info.software_version == le16(a + 467));
    FUZZ_CHECK(info.key_colour == le32(a + 470) && info.attributes_type == a[494]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile in = fuzz_file_open("fuzz-info-in");
    fuzz_file_fill(in, data, size);

    // An empty input may come without a buffer; null data means no input at all.
    static const std::uint8_t no_bytes = 0;
    TgaInfo from_memory;
    const int status = tga_info_memory(size > 0 ? data : &no_bytes, size, &from_memory);
    FUZZ_CHECK(status == (size >= 18 ? TGA_OK : TGA_ERR_READ));
    check_against_bytes(from_memory, data, size);

    TgaInfo from_file;
    FUZZ_CHECK(tga_info(in.path.c_str(), &from_file) == status);
    FUZZ_CHECK(std::memcmp(&from_file, &from_memory, sizeof from_file) == 0);

    TgaImage* loaded = tga_load(in.path.c_str());
    FUZZ_CHECK(loaded != nullptr);
    FUZZ_CHECK(loaded->status == from_memory.load_status || loaded->status == TGA_ERR_MEMORY);
    if (loaded->status == from_memory.load_status)
        FUZZ_CHECK(std::strcmp(loaded->reason, from_memory.load_reason) == 0);
    tga_free(loaded);
    return 0;
}
