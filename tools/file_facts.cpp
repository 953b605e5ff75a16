// Why a file is refused: the reader's status, explained with the file's own bytes.

#include "file_facts.h"

#include "texture.h"
#include "tga_format.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int LARGEST_SIDE = 32767;  // width and height are signed 16-bit fields

std::string type_refusal(const TgaImage* image, const FileFacts& facts) {
    if (facts.size == 0) return "the file is empty";
    const int type = image->image_type;
    if (type == 9 || type == 10 || type == 11)
        return "run-length encoded images are not supported: save it uncompressed";
    // The casts undo the sign of the 16-bit fields: a declared 40000 is held as -25536 and prints
    // as 40000 again.
    if (type == 2 || type == 3) {
        // The reader takes these types, so it was the size that it refused.
        return "the header declares " + std::to_string(static_cast<std::uint16_t>(image->width)) + " x " +
               std::to_string(static_cast<std::uint16_t>(image->height)) + " pixels: neither side may exceed " +
               std::to_string(LARGEST_SIDE);
    }
    if (type == 0) return "the header declares no image (image type 0)";
    return "image type " + std::to_string(type) + " is not a TGA image type: this may not be a TGA file";
}

// Header, ID field, colour map, pixels: the bytes the file must hold to load.
std::int64_t declared_size(const TgaImage* image, const FileFacts& facts) {
    std::int64_t size = TGA_HEADER_SIZE + facts.id_length;
    // Entries take whole bytes, so the division rounds up: 15 bits give (15 + 7) / 8 = 2 bytes, 24
    // bits give 3. The map counts only when its type is 1.
    if (facts.colour_map_type == 1)
        size += static_cast<std::int64_t>(facts.colour_map_length) * ((facts.colour_map_bits + 7) / 8);
    // Widened before multiplying: 32767 x 32767 pixels of 4 bytes come to 4294705156, too many for
    // a 32-bit int.
    return size + static_cast<std::int64_t>(image->width) * image->height *
                      tga_bytes_per_pixel(image->bits_per_pixel);
}

std::string read_refusal(const TgaImage* image, const FileFacts& facts) {
    if (facts.is_directory) return "it is a directory, not a file";
    // A size of -1 means that stat failed or that the path is no regular file, so there is nothing
    // to compare.
    if (facts.size >= 0) {
        const std::string shorter = "the file is shorter than its header says: it has " +
                                    std::to_string(facts.size) + " bytes";
        // This must come before declared_size, because the header's fields are still 0 when it was
        // not read whole.
        if (!facts.header_complete) return shorter + ", the header alone takes " + std::to_string(TGA_HEADER_SIZE);
        const std::int64_t declared = declared_size(image, facts);
        if (facts.size < declared) return shorter + ", the header asks for " + std::to_string(declared);
    }
    // Also reached when the file holds all the bytes declared, where its size explains nothing.
    return tga_status_text(TGA_ERR_READ);
}

}  // namespace

FileFacts read_file_facts(const char* path) {
    FileFacts facts{};
    // Not 0, which is a real size: type_refusal takes it for an empty file.
    facts.size = -1;
    struct stat info;
    if (stat(path, &info) == 0) {
        facts.is_directory = S_ISDIR(info.st_mode);
        if (S_ISREG(info.st_mode)) facts.size = static_cast<std::int64_t>(info.st_size);
    }
    // On some systems fopen can open a directory for reading, so this is settled first.
    if (facts.is_directory) return facts;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        facts.open_error = errno;
        return facts;
    }
    std::uint8_t header[TGA_HEADER_SIZE];
    facts.header_complete = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!facts.header_complete) return facts;
    facts.id_length = header[0];
    facts.colour_map_type = header[1];
    facts.colour_map_length = tga_le16(header + 5);
    facts.colour_map_bits = header[7];
    facts.descriptor = header[17];
    return facts;
}

// Also false when the header was not read whole, as the descriptor is then 0.
bool is_top_down(const FileFacts& facts) { return (facts.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0; }

std::string load_refusal(const TgaImage* image, const FileFacts& facts) {
    switch (image->status) {
        case TGA_ERR_OPEN:
            // An error of 0 means that the open in read_file_facts worked or was not tried, so
            // strerror has no cause to add and the plain status text is returned.
            if (facts.open_error != 0)
                return std::string(tga_status_text(TGA_ERR_OPEN)) + ": " + std::strerror(facts.open_error);
            break;
        case TGA_ERR_TYPE: return type_refusal(image, facts);
        case TGA_ERR_COLORMAP: return std::string(tga_status_text(TGA_ERR_COLORMAP)) + ": save it as true-colour";
        case TGA_ERR_READ: return read_refusal(image, facts);
        default: break;
    }
    return tga_status_text(image->status);
}

// An empty string means no refusal. The load status is tested before the sides and the depth, so
// that a failed load is explained by its own cause.
std::string viewer_refusal(const TgaImage* image, const FileFacts& facts) {
    if (texture_components(image) > 0) return "";
    if (image->status != TGA_OK) return load_refusal(image, facts);
    if (image->width == 0 || image->height == 0) return "the picture is empty: its width or height is 0";
    return "the viewer takes 8-, 24- and 32-bit pictures, not " + std::to_string(image->bits_per_pixel) +
           "-bit ones";
}
