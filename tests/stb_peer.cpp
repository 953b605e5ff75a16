// stb_image, built here as a peer of the decoder (from Debian's libstb-dev, as in
// bench/). Only its TGA code.

#include "stb_peer.h"

#define STBI_ONLY_TGA
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdint>

std::vector<std::uint8_t> stb_decode(const std::string& path, int channels) {
    int width = 0, height = 0, file_channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &file_channels, channels);
    if (!pixels) return {};
    std::vector<std::uint8_t> out(pixels, pixels + static_cast<std::size_t>(width) * height * channels);
    stbi_image_free(pixels);
    return out;
}
