// tgatool info on a PNG, JPEG or WebP picture: what its header declares and what
// the picture readers (tools/pictures) make of it, in the lines and JSON keys of
// info's report on a TGA file.

#ifndef TEXTUREN_TOOLS_INFO_PICTURE_H
#define TEXTUREN_TOOLS_INFO_PICTURE_H

#include "pictures.h"
#include "texturen/tga.h"

#include <string>

// How the picture is coded, in the format's own words: "interlaced" or "not
// interlaced", "baseline" or "progressive", "lossless" or "lossy".
const char* coding(PictureFormat format, const PictureFacts& facts);

// Prints the lines between the file's name and the viewer's verdict: the format,
// the stored sides and channels, a photo's orientation, and what was read, or
// `refusal` when nothing was.
void print_picture_lines(PictureFormat format, const PictureFacts& facts, const TgaImage& read,
                         const std::string& refusal);

// The "picture" key of info --json, with its leading comma: the same facts.
std::string picture_json(PictureFormat format, const PictureFacts& facts, const TgaImage& read);

#endif
