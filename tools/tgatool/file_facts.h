// What a file declares, in words, and whether the viewer takes it.
//
// The module's query (tga_info) reads the file's layout and says why tga_load
// would refuse it; tgatool words what the descriptor and the extension area say,
// and speaks of the viewer where the library speaks of tga_load, its reader.

#ifndef TEXTUREN_TOOLS_FILE_FACTS_H
#define TEXTUREN_TOOLS_FILE_FACTS_H

#include "texturen/tga.h"

#include <string>

// True when the descriptor says the top row comes first in the file.
bool is_top_down(const TgaInfo& info);

// The corner the file's first pixel belongs to: "bottom-left", "bottom-right",
// "top-left" or "top-right" (descriptor bits 5 and 4).
const char* origin_corner(const TgaInfo& info);

// The alpha bits the descriptor counts (its low four bits).
int descriptor_alpha_bits(const TgaInfo& info);

// What an extension area's attributes type says about the alpha channel.
const char* attributes_type_meaning(int attributes_type);

// Why the viewer will not take the file as its texture: tga_load's refusal, or
// what the viewer minds in an image that loads. Empty when the viewer takes it.
std::string viewer_refusal(const TgaInfo& info);

#endif
