// A TGA 2.0 extension area's fields in words, as tgatool info shows them. The
// module's query (tga_info) reads them; an empty text says the field holds none.

#ifndef TEXTUREN_TOOLS_EXTENSION_AREA_H
#define TEXTUREN_TOOLS_EXTENSION_AREA_H

#include "texturen/tga.h"

#include <string>

// The four comment lines, one after another with a newline between, the empty
// ones at the end left out.
std::string comments_text(const TgaInfo& info);

// "2026-12-25 10:05:09"; empty when every field is 0.
std::string date_time_text(const TgaInfo& info);

// "1:02:03", also when it is 0:00:00.
std::string job_time_text(const TgaInfo& info);

// "2.13b": the version and its letter; empty when the version is 0.
std::string software_version_text(const TgaInfo& info);

// "#ff102030 (A R G B)".
std::string key_colour_text(const TgaInfo& info);

// "4/3"; empty when the denominator is 0.
std::string ratio_text(unsigned numerator, unsigned denominator);

#endif
