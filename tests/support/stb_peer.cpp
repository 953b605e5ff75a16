// stb_image and stb_image_write, built here as peers of the decoder and the
// writer (from Debian's libstb-dev, as in bench/). Only their TGA code.

#include "stb_peer.h"

#define STBI_ONLY_TGA
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>

std::vector<std::uint8_t> stb_decode(const std::string& path, int channels) {
    int width = 0, height = 0, file_channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &file_channels, channels);
    if (!pixels) return {};
    std::vector<std::uint8_t> out(pixels, pixels + static_cast<std::size_t>(width) * height * channels);
    stbi_image_free(pixels);
    return out;
}

namespace {

void count_bytes(void* context, void*, int size) {
    *static_cast<std::size_t*>(context) += static_cast<std::size_t>(size);
}

}  // namespace

std::size_t stb_rle_size(const std::vector<std::uint8_t>& pixels, int width, int height, int channels) {
    std::size_t size = 0;
    stbi_write_tga_with_rle = 1;
    stbi_write_tga_to_func(count_bytes, &size, width, height, channels, pixels.data());
    return size;
}
