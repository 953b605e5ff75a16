// The version of the library that runs (tga_version).

#include "texturen/tga.h"

#include <cstdint>

std::int32_t tga_version(void) { return TEXTUREN_VERSION_NUMBER; }
