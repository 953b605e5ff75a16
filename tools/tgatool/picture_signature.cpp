// Pictures of other formats, known by their signatures.

#include "picture_signature.h"

#include <cstring>

namespace {

bool starts_with(const std::uint8_t* bytes, std::size_t size, const char* signature, std::size_t length) {
    return size >= length && std::memcmp(bytes, signature, length) == 0;
}

std::uint32_t le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// "BM" alone could begin a TGA header (an ID field of 66 bytes), so a bitmap also
// needs the size of one of the info headers that follow its 14-byte file header.
bool is_bmp(const std::uint8_t* bytes, std::size_t size) {
    if (!starts_with(bytes, size, "BM", 2) || size < 18) return false;
    switch (le32(bytes + 14)) {
        case 12:                // OS/2 1.x and Windows 2.x
        case 40:                // Windows 3.x
        case 52:                // with the colour masks
        case 56:                // with the alpha mask too
        case 64:                // OS/2 2.x
        case 108:               // version 4
        case 124: return true;  // version 5
        default: return false;
    }
}

bool is_space(std::uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// P1 to P7 and white space: the magic numbers of netpbm's formats.
const char* netpbm_format(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3 || bytes[0] != 'P' || !is_space(bytes[2])) return nullptr;
    switch (bytes[1]) {
        case '1':
        case '4': return "PBM";
        case '2':
        case '5': return "PGM";
        case '3':
        case '6': return "PPM";
        case '7': return "PAM";
        default: return nullptr;
    }
}

}  // namespace

const char* picture_signature_format(const std::uint8_t* bytes, std::size_t size) {
    if (starts_with(bytes, size, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (starts_with(bytes, size, "\xff\xd8\xff", 3)) return "JPEG";
    if (starts_with(bytes, size, "GIF87a", 6) || starts_with(bytes, size, "GIF89a", 6)) return "GIF";
    if (is_bmp(bytes, size)) return "BMP";
    if (starts_with(bytes, size, "RIFF", 4) && size >= 12 && std::memcmp(bytes + 8, "WEBP", 4) == 0) return "WebP";
    return netpbm_format(bytes, size);
}
