// The image ID field and a TGA 2.0 extension area's fields, read one at a time.

#include "extension_area.h"

#include "format/layout.h"
#include "format/parse.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The bytes of a text field up to its first zero.
std::string text_field(const std::uint8_t* bytes, std::size_t size) {
    std::size_t length = 0;
    while (length < size && bytes[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::int64_t file_size(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool read_at(std::FILE* file, std::int64_t offset, std::uint8_t* into, std::size_t size) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(into, 1, size, file) == size;
}

void parse(const std::uint8_t* a, ExtensionArea* area) {
    area->author = text_field(a + 2, 41);
    for (int line = 0; line < 4; ++line) {
        const std::string text = text_field(a + 43 + std::ptrdiff_t{81} * line, 81);
        if (line > 0) area->comments += '\n';
        area->comments += text;
    }
    while (!area->comments.empty() && area->comments.back() == '\n') area->comments.pop_back();
    for (int i = 0; i < 6; ++i) area->date_time[i] = tga_le16(a + 367 + std::ptrdiff_t{2} * i);
    area->job = text_field(a + 379, 41);
    for (int i = 0; i < 3; ++i) area->job_time[i] = tga_le16(a + 420 + std::ptrdiff_t{2} * i);
    area->software_id = text_field(a + 426, 41);
    area->software_version = tga_le16(a + 467);
    area->software_letter = static_cast<char>(a[469]);
    area->key_colour = tga_le32(a + 470);
    area->aspect_numerator = tga_le16(a + 474);
    area->aspect_denominator = tga_le16(a + 476);
    area->gamma_numerator = tga_le16(a + 478);
    area->gamma_denominator = tga_le16(a + 480);
    area->attributes_type = a[494];
}

}  // namespace

ExtensionArea read_extension_area(const char* path) {
    ExtensionArea area{};
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return area;
    // The footer as the decoder takes it: the area whole between header and footer,
    // and after the least image data the header allows.
    const std::int64_t size = file_size(file);
    std::uint8_t first[TGA_HEADER_SIZE], last[TGA_FOOTER_SIZE], bytes[TGA_EXTENSION_AREA_SIZE];
    if (size >= TGA_HEADER_SIZE + TGA_FOOTER_SIZE && read_at(file, 0, first, sizeof first) &&
        read_at(file, size - TGA_FOOTER_SIZE, last, sizeof last)) {
        const TgaFileHeader header = tga_parse_header(first, sizeof first);
        const TgaFooter footer = tga_parse_footer(last, size);
        if (footer.extension_fits &&
            footer.extension_offset >= tga_least_data_end(header, tga_decode_pixel_bytes(header.bits_per_pixel)) &&
            read_at(file, footer.extension_offset, bytes, sizeof bytes)) {
            area.present = true;
            parse(bytes, &area);
        }
    }
    std::fclose(file);
    return area;
}

std::string read_image_id(const char* path, int length) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return "";
    std::uint8_t bytes[255];
    const std::size_t wanted = static_cast<std::size_t>(length < 0 ? 0 : length > 255 ? 255 : length);
    std::size_t got = 0;
    if (std::fseek(file, TGA_HEADER_SIZE, SEEK_SET) == 0) got = std::fread(bytes, 1, wanted, file);
    std::fclose(file);
    return std::string(reinterpret_cast<const char*>(bytes), got);
}

bool is_printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
    });
}
