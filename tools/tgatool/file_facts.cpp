// Why a file is refused: the module's status, explained with the file's own bytes.

#include "file_facts.h"

#include "format/layout.h"
#include "format/parse.h"
#include "texture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int LARGEST_SIDE = 32767;  // width and height are signed 16-bit fields

bool is_rle(int type) { return type == 9 || type == 10 || type == 11; }

std::string declared_sides(const TgaImage* image) {
    return "the header declares " + std::to_string(static_cast<std::uint16_t>(image->width)) + " x " +
           std::to_string(static_cast<std::uint16_t>(image->height)) + " pixels: neither side may exceed " +
           std::to_string(LARGEST_SIDE);
}

std::string not_an_image_type(int type) {
    if (type == 0) return "the header declares no image (image type 0)";
    return "image type " + std::to_string(type) + " is not a TGA image type: this may not be a TGA file";
}

std::string load_type_refusal(const TgaImage* image, const FileFacts& facts) {
    if (facts.size == 0) return "the file is empty";
    const int type = image->image_type;
    if (is_rle(type)) return "the viewer takes uncompressed files only, and this one is run-length encoded";
    // The reader takes these types, so it was the depth or the size that it refused.
    if ((type == 2 || type == 3) && !tga_load_takes_depth(image->bits_per_pixel))
        return "the viewer's reader takes depths of whole bytes, and " + std::to_string(image->bits_per_pixel) +
               " bits are not";
    if (type == 2 || type == 3) return declared_sides(image);
    return not_an_image_type(type);
}

// The depths each kind of image can have, for the sentence that names them.
const char* depths_of(int type) {
    switch (type & 7) {
        case 1: return "colour-mapped files have 8- or 16-bit indices";
        case 2: return "true-colour files have 15, 16, 24 or 32 bits";
        default: return "grey-scale files have 8 or 16 bits";
    }
}

std::string decode_type_refusal(const TgaImage* image, const FileFacts& facts) {
    if (facts.size == 0) return "the file is empty";
    const int type = image->image_type;
    const int kind = type & 7;
    if ((type & ~8) != kind || kind < 1 || kind > 3) return not_an_image_type(type);
    if (image->width < 0 || image->height < 0) return declared_sides(image);
    return "a depth of " + std::to_string(image->bits_per_pixel) +
           " bits does not fit the image type: " + depths_of(type);
}

bool readable_entry_bits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

std::string colour_map_refusal(const TgaImage* image, const FileFacts& facts) {
    if ((image->image_type & 7) != 1) return tga_status_text(TGA_ERR_COLORMAP);
    if (facts.colour_map_type != 1 || facts.colour_map_length == 0)
        return "the image is colour-mapped, but the file holds no colour map";
    if (!readable_entry_bits(facts.colour_map_bits))
        return "colour-map entries of " + std::to_string(facts.colour_map_bits) +
               " bits cannot be read: a colour map holds 15-, 16-, 24- or 32-bit entries";
    const int last = facts.colour_map_first + facts.colour_map_length - 1;
    return "a pixel's index lies outside the colour map, which holds the entries " +
           std::to_string(facts.colour_map_first) + " to " + std::to_string(last);
}

// The header as the module's parser reads it, from the facts' fields.
TgaFileHeader header_of(const TgaImage* image, const FileFacts& facts) {
    TgaFileHeader header{};
    header.id_length = facts.id_length;
    header.colour_map_type = facts.colour_map_type;
    header.image_type = facts.image_type;
    header.colour_map_length = facts.colour_map_length;
    header.colour_map_entry_bits = facts.colour_map_bits;
    header.width = image->width;
    header.height = image->height;
    return header;
}

// Why the file was too short. tga_load takes a pixel to be bits / 8 bytes, the
// decoder a whole number of bytes that holds the bits (15 bits in two).
std::string read_refusal(const TgaImage* image, const FileFacts& facts, int pixel_bytes) {
    if (facts.is_directory) return "it is a directory, not a file";
    if (facts.size >= 0) {
        const std::string shorter =
            "the file is shorter than its header says: it has " + std::to_string(facts.size) + " bytes";
        if (!facts.header_complete) return shorter + ", the header alone takes " + std::to_string(TGA_HEADER_SIZE);
        const TgaFileHeader header = header_of(image, facts);
        const std::int64_t before_pixels = tga_bytes_before_pixels(header);
        if (is_rle(image->image_type)) {
            if (facts.size < before_pixels)
                return shorter + ", its ID field and colour map end at " + std::to_string(before_pixels);
            return "the file ends inside its run-length encoded pixels: " + std::to_string(facts.size) +
                   " bytes do not hold " + std::to_string(static_cast<std::uint16_t>(image->width)) + " x " +
                   std::to_string(static_cast<std::uint16_t>(image->height)) + " pixels";
        }
        const std::int64_t declared = before_pixels + tga_uncompressed_bytes(header, pixel_bytes);
        if (facts.size < declared) return shorter + ", the header asks for " + std::to_string(declared);
    }
    return tga_status_text(TGA_ERR_READ);
}

std::string open_refusal(const FileFacts& facts) {
    std::string reason = tga_status_text(TGA_ERR_OPEN);
    if (facts.open_error != 0) reason += std::string(": ") + std::strerror(facts.open_error);
    return reason;
}

// Reads the footer and, when it points at an extension area inside the file and
// after the least image data (as the decoder takes one), the area's attributes
// type.
void read_extension_area(std::FILE* file, const TgaFileHeader& header, FileFacts* facts) {
    if (facts->size < TGA_HEADER_SIZE + TGA_FOOTER_SIZE) return;
    std::uint8_t last[TGA_FOOTER_SIZE];
    if (std::fseek(file, static_cast<long>(facts->size - TGA_FOOTER_SIZE), SEEK_SET) != 0 ||
        std::fread(last, 1, sizeof last, file) != sizeof last)
        return;
    const TgaFooter footer = tga_parse_footer(last, facts->size);
    if (!footer.extension_fits ||
        footer.extension_offset < tga_least_data_end(header, tga_decode_pixel_bytes(header.bits_per_pixel)))
        return;
    std::uint8_t attributes_type = 0;
    if (std::fseek(file, static_cast<long>(footer.extension_offset) + TGA_EXT_ATTRIBUTES_TYPE_OFFSET, SEEK_SET) != 0 ||
        std::fread(&attributes_type, 1, 1, file) != 1)
        return;
    facts->has_extension_area = true;
    facts->attributes_type = attributes_type;
}

}  // namespace

FileFacts read_file_facts(const char* path) {
    FileFacts facts{};
    facts.size = -1;
    struct stat info;
    if (stat(path, &info) == 0) {
        facts.is_directory = S_ISDIR(info.st_mode);
        if (S_ISREG(info.st_mode)) facts.size = static_cast<std::int64_t>(info.st_size);
    }
    if (facts.is_directory) return facts;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        facts.open_error = errno;
        return facts;
    }
    std::uint8_t bytes[TGA_HEADER_SIZE];
    const TgaFileHeader header = tga_parse_header(bytes, std::fread(bytes, 1, sizeof bytes, file));
    facts.header_complete = header.complete;
    if (facts.header_complete) {
        facts.id_length = header.id_length;
        facts.colour_map_type = header.colour_map_type;
        facts.image_type = header.image_type;
        facts.colour_map_first = header.colour_map_first;
        facts.colour_map_length = header.colour_map_length;
        facts.colour_map_bits = header.colour_map_entry_bits;
        facts.descriptor = header.descriptor;
        read_extension_area(file, header, &facts);
    }
    std::fclose(file);
    return facts;
}

bool is_top_down(const FileFacts& facts) { return (facts.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0; }

const char* origin_corner(const FileFacts& facts) {
    const bool right_first = (facts.descriptor & TGA_DESCRIPTOR_RIGHT_TO_LEFT) != 0;
    if (is_top_down(facts)) return right_first ? "top-right" : "top-left";
    return right_first ? "bottom-right" : "bottom-left";
}

int descriptor_alpha_bits(const FileFacts& facts) { return facts.descriptor & TGA_DESCRIPTOR_ALPHA_BITS; }

const char* attributes_type_meaning(int attributes_type) {
    switch (attributes_type) {
        case 0: return "no alpha";
        case 1: return "undefined alpha, to be ignored";
        case 2: return "undefined alpha, to be kept";
        case 3: return "alpha";
        case 4: return "premultiplied alpha";
        default: return "reserved";
    }
}

std::string load_refusal(const TgaImage* image, const FileFacts& facts) {
    switch (image->status) {
        case TGA_ERR_OPEN: return open_refusal(facts);
        case TGA_ERR_TYPE: return load_type_refusal(image, facts);
        case TGA_ERR_COLORMAP:
            return "the viewer takes true-colour and grey-scale files only, and this one is colour-mapped";
        case TGA_ERR_READ: return read_refusal(image, facts, tga_load_pixel_bytes(image->bits_per_pixel));
        default: return tga_status_text(image->status);
    }
}

std::string decode_refusal(const TgaImage* image, const FileFacts& facts) {
    switch (image->status) {
        case TGA_ERR_OPEN: return open_refusal(facts);
        case TGA_ERR_TYPE: return decode_type_refusal(image, facts);
        case TGA_ERR_COLORMAP: return colour_map_refusal(image, facts);
        case TGA_ERR_READ: return read_refusal(image, facts, tga_decode_pixel_bytes(image->bits_per_pixel));
        default: return tga_status_text(image->status);
    }
}

std::string viewer_refusal(const TgaImage* image, const FileFacts& facts) {
    if (texture_components(image) > 0) return "";
    if (image->status != TGA_OK) return load_refusal(image, facts);
    if (image->width == 0 || image->height == 0) return "the picture is empty: its width or height is 0";
    return "the viewer takes 8-, 24- and 32-bit pictures, not " + std::to_string(image->bits_per_pixel) + "-bit ones";
}
