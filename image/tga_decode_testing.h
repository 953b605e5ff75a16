// A knob of the decoder for the tests and the fuzz target. Internal to the module.

#ifndef TEXTUREN_IMAGE_TGA_DECODE_TESTING_H
#define TEXTUREN_IMAGE_TGA_DECODE_TESTING_H

#include <cstdint>

// tga_decode reads a regular file of up to 96 KiB whole and decodes it from memory;
// a larger one goes through its stream and input buffer. This sets that size
// (0 sends every file with any bytes through the stream), so that tests and the fuzz target,
// whose files are small, check both ways against each other; a negative value
// sets it back. Not for use while another thread decodes.
void tga_set_whole_file_limit(std::int64_t bytes);

#endif
