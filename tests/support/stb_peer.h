// stb_image as a peer of the decoder in the tests: its own decoding of a file.

#ifndef TEXTUREN_TESTS_STB_PEER_H
#define TEXTUREN_TESTS_STB_PEER_H

#include <cstdint>
#include <string>
#include <vector>

// The picture in `path` as stb_image decodes it, converted to `channels` (1 grey,
// 3 RGB, 4 RGBA), top row first; empty when stb_image refuses the file.
std::vector<std::uint8_t> stb_decode(const std::string& path, int channels);

// The size of the file stbi_write_tga writes of `pixels` (R, G, B (A) or grey,
// `channels` each, top row first) with its run-length encoding, its default.
std::size_t stb_rle_size(const std::vector<std::uint8_t>& pixels, int width, int height, int channels);

#endif
