// tgatool info on a PNG, JPEG or WebP picture.

#include "info_picture.h"

#include <cstdio>
#include <string>

namespace {

const char* channels_text(const PictureFacts& facts) {
    // Asked before the channel count, since a count of 4 would otherwise be worded as colour and
    // alpha.
    if (facts.cmyk) return "C, M, Y, K inks";
    switch (facts.channels) {
        case 1: return "grey";
        case 2: return "grey and alpha";
        case 3: return "colour";
        default: return "colour and alpha";
    }
}

// With a palette, the bits are those of an index and the channels those of the palette's colours:
// 4 channels and 8 bits give "a palette of colours with alpha, 8-bit indices". Without one, 3
// channels and 8 bits give "colour, 8 bits a channel".
std::string stored_text(const PictureFacts& facts) {
    if (facts.palette)
        return std::string("a palette of ") + (facts.channels == 4 ? "colours with alpha" : "colours") + ", " +
               std::to_string(facts.bits) + "-bit indices";
    return std::string(channels_text(facts)) + ", " + std::to_string(facts.bits) + " bits a channel";
}

// The numbers are Exif's orientations, worded as what must be done to the stored pixels to see
// them upright. 1 and any number outside 2 to 8 count as stored.
const char* orientation_text(int orientation) {
    switch (orientation) {
        case 2: return "mirrored left to right to be seen";
        case 3: return "turned half round to be seen";
        case 4: return "mirrored top to bottom to be seen";
        case 5: return "mirrored along the diagonal from the top left to be seen";
        case 6: return "turned a quarter clockwise to be seen";
        case 7: return "mirrored along the diagonal from the top right to be seen";
        case 8: return "turned a quarter anticlockwise to be seen";
        default: return "as stored";
    }
}

// Any depth but 8 and 24 is worded as colour with alpha, so both the depth and the sides mean
// something only for an image whose status is TGA_OK; the caller checks that first.
std::string form_text(const TgaImage& read) {
    const char* form = read.bits_per_pixel == 8 ? "grey" : read.bits_per_pixel == 24 ? "colour" : "colour with alpha";
    return std::to_string(read.bits_per_pixel) + "-bit " + form + ", " + std::to_string(read.width) + " x " +
           std::to_string(read.height);
}

const char* json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace

// The interlaced flag serves two formats: in a PNG it means interlaced, in a JPEG progressive. The
// lossless flag is looked at for WebP alone.
const char* coding(PictureFormat format, const PictureFacts& facts) {
    switch (format) {
        case PictureFormat::png: return facts.interlaced ? "interlaced" : "not interlaced";
        case PictureFormat::jpeg: return facts.interlaced ? "progressive" : "baseline";
        case PictureFormat::webp: return facts.lossless ? "lossless" : "lossy";
    }
    // Reached only by a value the switch does not name.
    return "";
}

// The header's facts and the reader's verdict are told apart: a picture with a known header can
// still be refused, and then gets its sides as well as a reason. The refusal is printed only in
// that case.
void print_picture_lines(PictureFormat format, const PictureFacts& facts, const TgaImage& read,
                         const std::string& refusal) {
    std::printf("  format           %s", picture_format_name(format));
    if (facts.known) std::printf(", %s", coding(format, facts));
    std::printf("\n");
    if (facts.known) {
        std::printf("  width            %d\n", facts.width);
        std::printf("  height           %d\n", facts.height);
        std::printf("  stored as        %s\n", stored_text(facts).c_str());
        if (format == PictureFormat::jpeg)
            std::printf("  orientation      %d (%s)\n", facts.orientation, orientation_text(facts.orientation));
    }
    if (read.status == TGA_OK) {
        std::printf("  read as          %s\n", form_text(read).c_str());
    } else {
        std::printf("  reason           %s\n", refusal.c_str());
    }
}

// Gives a piece of an object, not a whole one: it begins with a comma because json_object appends
// it after its own last key. The format's name and the coding go in unescaped, so neither may hold
// a quote or a backslash.
std::string picture_json(PictureFormat format, const PictureFacts& facts, const TgaImage& read) {
    std::string out = ",\"picture\":{\"format\":\"" + std::string(picture_format_name(format)) + "\"";
    if (facts.known) {
        out += ",\"width\":" + std::to_string(facts.width) + ",\"height\":" + std::to_string(facts.height);
        out += ",\"channels\":" + std::to_string(facts.channels) + ",\"bits\":" + std::to_string(facts.bits);
        out += ",\"coding\":\"" + std::string(coding(format, facts)) + "\"";
        out += ",\"palette\":" + std::string(json_bool(facts.palette));
        out += ",\"cmyk\":" + std::string(json_bool(facts.cmyk));
        out += ",\"orientation\":" + std::to_string(facts.orientation);
    } else {
        // The keys stay, as nulls, so that a reader of the JSON finds the same ones whether or not
        // the header was understood.
        out +=
            ",\"width\":null,\"height\":null,\"channels\":null,\"bits\":null,\"coding\":null,\"palette\":null,"
            "\"cmyk\":null,\"orientation\":null";
    }
    out += ",\"read\":" + std::string(json_bool(read.status == TGA_OK));
    if (read.status == TGA_OK) {
        out += ",\"read_bits_per_pixel\":" + std::to_string(read.bits_per_pixel) +
               ",\"read_width\":" + std::to_string(read.width) + ",\"read_height\":" + std::to_string(read.height);
    } else {
        out += ",\"read_bits_per_pixel\":null,\"read_width\":null,\"read_height\":null";
    }
    // Closes the picture object only; json_object closes the one around it.
    return out + "}";
}
