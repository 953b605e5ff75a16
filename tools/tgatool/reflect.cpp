// tgatool reflect: a photo or a panorama made into the sphere map that shows it
// in the teapot's metal. The environments are photo_environment.cpp and
// panorama_environment.cpp; sphere_map.cpp works out what each texel reflects.

#include "panorama_environment.h"
#include "photo_environment.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int MIN_SIZE = 64;
constexpr int MAX_SIZE = 2048;

// The power of two from MIN_SIZE to MAX_SIZE that `text` spells in decimal, or 0.
int parse_size(const char* text) {
    int size = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || size > MAX_SIZE) return 0;
        size = 10 * size + (*c - '0');
    }
    if (size < MIN_SIZE || size > MAX_SIZE || (size & (size - 1)) != 0) return 0;
    return size;
}

}  // namespace

int run_reflect(const Arguments& arguments) {
    bool panorama = false;
    int size = REFLECT_MAP_SIZE;
    for (const CommandOption& option : arguments.options) {
        if (std::strcmp(option.name, "--panorama") == 0) {
            panorama = true;
        } else if ((size = parse_size(option.value)) == 0) {
            return command_usage_error("reflect", std::string("reflect: --size takes a power of two from ") +
                                                      std::to_string(MIN_SIZE) + " to " + std::to_string(MAX_SIZE) +
                                                      ", not '" + option.value + "'");
        }
    }
    const char* in = arguments.files[0];
    TgaImage* image = decode_or_report(in);
    if (!image) return EXIT_REFUSED;
    if (image->width == 0 || image->height == 0) {
        report(in, "the picture holds no pixels, so there is nothing to reflect");
        tga_free(image);
        return EXIT_REFUSED;
    }
    std::uint8_t* map = panorama ? reflect_panorama(*image, size) : reflect_photo(*image, size);
    tga_free(image);
    if (!map) {
        report(in, tga_status_text(TGA_ERR_MEMORY));
        return EXIT_REFUSED;
    }
    return write_pixels(arguments.files[1], static_cast<std::int16_t>(size), static_cast<std::int16_t>(size), 24, map);
}
