// What a file declares, and why a file is refused, in a sentence a user can act on.
//
// tga_load and tga_decode say which rule refused a file with one status code; the
// file's own bytes tell more (run-length encoded or just not a TGA file, how short
// a short file is, which corner its rows start from, what its alpha means). Both
// go into the sentence, and tgatool info shows the bytes as the file declares them.

#ifndef TEXTUREN_TOOLS_FILE_FACTS_H
#define TEXTUREN_TOOLS_FILE_FACTS_H

#include "texturen/tga.h"

#include <cstdint>
#include <string>

// What the file itself holds, read apart from the module.
struct FileFacts {
    int open_error;  // errno when the file could not be opened, else 0
    bool is_directory;
    std::int64_t size;     // bytes of a regular file; -1 for anything else
    bool header_complete;  // the file holds all 18 header bytes
    // Header fields that the record does not keep (tga_decode's record holds the
    // result's image type); meaningful when header_complete.
    std::uint8_t image_type;
    std::uint8_t id_length;
    std::uint8_t colour_map_type;
    std::uint16_t colour_map_first;
    std::uint16_t colour_map_length;
    std::uint8_t colour_map_bits;
    std::uint8_t descriptor;
    // A TGA 2.0 footer pointing at an extension area that the file holds.
    bool has_extension_area;
    std::uint8_t attributes_type;  // byte 494 of the extension area, when there is one
};

FileFacts read_file_facts(const char* path);

// True when the descriptor says the top row comes first in the file.
bool is_top_down(const FileFacts& facts);

// The corner the file's first pixel belongs to: "bottom-left", "bottom-right",
// "top-left" or "top-right" (descriptor bits 5 and 4).
const char* origin_corner(const FileFacts& facts);

// The alpha bits the descriptor counts (its low four bits).
int descriptor_alpha_bits(const FileFacts& facts);

// What an extension area's attributes type says about the alpha channel.
const char* attributes_type_meaning(int attributes_type);

// Why tga_load refused the file (`image->status` is not TGA_OK).
std::string load_refusal(const TgaImage* image, const FileFacts& facts);

// Why tga_decode refused the file (`image->status` is not TGA_OK).
std::string decode_refusal(const TgaImage* image, const FileFacts& facts);

// Why the viewer will not take the file as its texture: the load refusal, or what
// the viewer minds in an image that loaded. Empty when the viewer takes it.
std::string viewer_refusal(const TgaImage* image, const FileFacts& facts);

#endif
