// What a file declares, in words, and whether the viewer takes it.

#include "file_facts.h"

#include "texture.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// tga_load is the viewer's reader: where the library's sentence names it,
// tgatool speaks of the viewer, whose texture is the question here.
std::string in_viewer_words(const char* reason) {
    static const struct {
        const char* library;
        const char* viewer;
    } WORDS[] = {
        {"tga_load reads depths", "the viewer's reader takes depths"},
        {"tga_load reads ", "the viewer takes "},
    };
    for (const auto& words : WORDS) {
        const std::size_t length = std::strlen(words.library);
        if (std::strncmp(reason, words.library, length) == 0) return words.viewer + std::string(reason + length);
    }
    return reason;
}

}  // namespace

bool is_top_down(const TgaInfo& info) { return (info.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0; }

const char* origin_corner(const TgaInfo& info) {
    const bool right_first = (info.descriptor & TGA_DESCRIPTOR_RIGHT_TO_LEFT) != 0;
    if (is_top_down(info)) return right_first ? "top-right" : "top-left";
    return right_first ? "bottom-right" : "bottom-left";
}

int descriptor_alpha_bits(const TgaInfo& info) { return info.descriptor & TGA_DESCRIPTOR_ALPHA_BITS; }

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

std::string viewer_refusal(const TgaInfo& info) {
    // The record tga_load would give, judged by the viewer's own rule, which asks
    // of the pixels only that they are there.
    std::uint8_t stand_in = 0;
    TgaImage loaded{};
    loaded.status = info.load_status;
    loaded.image_type = info.image_type;
    loaded.bits_per_pixel = info.bits_per_pixel;
    loaded.width = static_cast<std::int16_t>(info.width);
    loaded.height = static_cast<std::int16_t>(info.height);
    loaded.pixels = info.load_status == TGA_OK ? &stand_in : nullptr;
    if (texture_components(&loaded) > 0) return "";
    if (info.load_status != TGA_OK) return in_viewer_words(info.load_reason);
    if (info.width == 0 || info.height == 0) return "the picture is empty: its width or height is 0";
    return "the viewer takes 8-, 24- and 32-bit pictures, not " + std::to_string(info.bits_per_pixel) + "-bit ones";
}
