// Why a reader refused a file: the status, explained with the file's layout.
//
// The sentences speak of tga_load and tga_decode by name where their rules
// differ, since any program may call either; they are written into a record's
// fixed buffer with snprintf, so that explaining a refusal for want of memory
// needs none.

#include "format/reasons.h"

#include "format/layout.h"
#include "format/parse.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace texturen::detail {

namespace {

// Width and height are signed 16-bit fields in the record.
constexpr int LARGEST_SIDE = 32767;

bool is_run_length(int type) { return type == 9 || type == 10 || type == 11; }

// The sides as the file declares them: 16 unsigned bits, which the record reads
// as signed.
unsigned declared(std::int16_t side) { return static_cast<std::uint16_t>(side); }

void say(Reason& out, const char* text) { std::snprintf(out, sizeof out, "%s", text); }

void declared_sides(Reason& out, const FileHeader& header) {
    std::snprintf(out, sizeof out, "the header declares %u x %u pixels: neither side may exceed %d",
                  declared(header.width), declared(header.height), LARGEST_SIDE);
}

void not_an_image_type(Reason& out, int type) {
    if (type == 0) {
        say(out, "the header declares no image (image type 0)");
    } else {
        std::snprintf(out, sizeof out, "image type %d is not a TGA image type: this may not be a TGA file", type);
    }
}

void load_type_refusal(Reason& out, const Refusal& refusal) {
    const FileHeader& header = refusal.header;
    const int type = header.image_type;
    if (is_run_length(type)) {
        say(out, "tga_load reads uncompressed files only, and this one is run-length encoded");
    } else if ((type == 2 || type == 3) && !load_takes_depth(header.bits_per_pixel)) {
        // The reader takes these types, so it was the depth or the size that it refused.
        std::snprintf(out, sizeof out, "tga_load reads depths of whole bytes, and %d bits are not",
                      header.bits_per_pixel);
    } else if (type == 2 || type == 3) {
        declared_sides(out, header);
    } else {
        not_an_image_type(out, type);
    }
}

// The depths each kind of image can have, for the sentence that names them.
const char* depths_of(int type) {
    switch (type & 7) {
        case 1: return "colour-mapped files have 8- or 16-bit indices";
        case 2: return "true-colour files have 15, 16, 24 or 32 bits";
        default: return "grey-scale files have 8 or 16 bits";
    }
}

void decode_type_refusal(Reason& out, const Refusal& refusal) {
    const FileHeader& header = refusal.header;
    const int type = header.image_type;
    const int kind = type & 7;
    if ((type & ~8) != kind || kind < 1 || kind > 3) {
        not_an_image_type(out, type);
    } else if (header.width < 0 || header.height < 0) {
        declared_sides(out, header);
    } else {
        std::snprintf(out, sizeof out, "a depth of %d bits does not fit the image type: %s", header.bits_per_pixel,
                      depths_of(type));
    }
}

bool readable_entry_bits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

void colour_map_refusal(Reason& out, const Refusal& refusal) {
    const FileHeader& header = refusal.header;
    if (refusal.load) {
        say(out, "tga_load reads true-colour and grey-scale files only, and this one is colour-mapped");
    } else if ((header.image_type & 7) != 1) {
        say(out, tga_status_text(TGA_ERR_COLORMAP));
    } else if (header.colour_map_type != 1 || header.colour_map_length == 0) {
        say(out, "the image is colour-mapped, but the file holds no colour map");
    } else if (!readable_entry_bits(header.colour_map_entry_bits)) {
        std::snprintf(
            out, sizeof out,
            "colour-map entries of %d bits cannot be read: a colour map holds 15-, 16-, 24- or 32-bit entries",
            header.colour_map_entry_bits);
    } else {
        const int last = header.colour_map_first + header.colour_map_length - 1;
        std::snprintf(out, sizeof out, "a pixel's index lies outside the colour map, which holds the entries %d to %d",
                      header.colour_map_first, last);
    }
}

// Why the input was too short: tga_load takes a pixel to be bits / 8 bytes, the
// decoder a whole number of bytes that holds the bits (15 bits in two). False
// when its size does not say (a pipe, or a read that failed inside a file).
bool short_refusal(Reason& out, const Refusal& refusal) {
    const FileHeader& header = refusal.header;
    const long long size = refusal.input_size;
    if (size < 0) return false;
    const char* shorter = "the file is shorter than its header says: it has %lld bytes, %s %lld";
    if (!header.complete) {
        std::snprintf(out, sizeof out, shorter, size, "the header alone takes", static_cast<long long>(HEADER_SIZE));
        return true;
    }
    const long long before_pixels = bytes_before_pixels(header);
    if (is_run_length(header.image_type)) {
        if (size < before_pixels) {
            std::snprintf(out, sizeof out, shorter, size, "its ID field and colour map end at", before_pixels);
        } else {
            std::snprintf(out, sizeof out,
                          "the file ends inside its run-length encoded pixels: %lld bytes do not hold %u x %u pixels",
                          size, declared(header.width), declared(header.height));
        }
        return true;
    }
    const int pixel_bytes =
        refusal.load ? load_pixel_bytes(header.bits_per_pixel) : decode_pixel_bytes(header.bits_per_pixel);
    const long long asked = before_pixels + uncompressed_bytes(header, pixel_bytes);
    if (size >= asked) return false;
    std::snprintf(out, sizeof out, shorter, size, "the header asks for", asked);
    return true;
}

// strerror_r comes in two kinds: the GNU one returns the text, which may not be
// in the buffer; the POSIX one returns 0 and fills the buffer. Either way no
// buffer is shared between threads, as strerror's may be.
[[maybe_unused]] const char* error_text(const char* text, const char* /*buffer*/) { return text; }
[[maybe_unused]] const char* error_text(int result, const char* buffer) {
    return result == 0 ? buffer : "unknown error";
}

// The status text, then what the system says of `error` when there is one.
void status_and_error(Reason& out, int status, int error) {
    if (error == 0) {
        say(out, tga_status_text(status));
        return;
    }
    char buffer[128] = "";
    std::snprintf(out, sizeof out, "%s: %s", tga_status_text(status),
                  error_text(strerror_r(error, buffer, sizeof buffer), buffer));
}

void read_refusal(Reason& out, const Refusal& refusal) {
    if (refusal.error == EISDIR) {
        say(out, "it is a directory, not a file");
    } else if (!short_refusal(out, refusal)) {
        status_and_error(out, TGA_ERR_READ, refusal.error);
    }
}

void open_refusal(Reason& out, const Refusal& refusal) {
    if (refusal.memory) {
        say(out, "there are no bytes to read: the data pointer is null");
    } else {
        status_and_error(out, TGA_ERR_OPEN, refusal.error);
    }
}

}  // namespace

void put_reason(int status, const Refusal& refusal, Reason& out) {
    if (status == TGA_OK) {
        say(out, "");
    } else if (status == TGA_ERR_OPEN) {
        open_refusal(out, refusal);
    } else if (status == TGA_ERR_TYPE && refusal.input_size == 0) {
        say(out, "the file is empty");
    } else if (status == TGA_ERR_TYPE) {
        if (refusal.load) {
            load_type_refusal(out, refusal);
        } else {
            decode_type_refusal(out, refusal);
        }
    } else if (status == TGA_ERR_COLORMAP) {
        colour_map_refusal(out, refusal);
    } else if (status == TGA_ERR_READ) {
        read_refusal(out, refusal);
    } else if (status == TGA_ERR_MEMORY && refusal.pixel_bytes != 0) {
        std::snprintf(
            out, sizeof out, "the picture's %u x %u pixels take %llu bytes decoded, more than the %llu allowed",
            declared(refusal.header.width), declared(refusal.header.height),
            static_cast<unsigned long long>(refusal.pixel_bytes), static_cast<unsigned long long>(refusal.pixel_limit));
    } else {
        say(out, tga_status_text(status));
    }
}

}  // namespace texturen::detail
