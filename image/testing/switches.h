// Switches for the tests, the fuzz targets and the benchmark, which check and time
// the module's routes against each other. Internal: only the test build of the
// library (tga_testing) has them; the installed library exports none.
//
// None is safe while another thread decodes, writes or converts.

#ifndef TEXTUREN_IMAGE_TESTING_SWITCHES_H
#define TEXTUREN_IMAGE_TESTING_SWITCHES_H

#include "simd/dispatch.h"

#include <cstdint>

namespace texturen::detail {

// tga_decode reads a small regular file whole and decodes it from memory; a larger
// one goes through its stream and input buffer (source/source.h). This sets that size
// (0 sends every file with any bytes through the stream), so that tests and the
// fuzz target, whose files are small, check both ways against each other; a
// negative value sets it back.
void set_whole_file_limit(std::int64_t bytes);

// Sets the widest form of the kernels the module may choose (simd/dispatch.h).
void pin_kernels(Kernels widest);

// Sends every run-length encoded row through the encoder's dynamic programme
// (true), which rows of 3- and 4-byte pixels otherwise mostly skip, or lets the
// encoder choose again (false), so that tests check the two against each other.
void pin_run_length_programme(bool pinned);

}  // namespace texturen::detail

#endif
