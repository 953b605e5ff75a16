// Switches for the tests, the fuzz targets and the benchmark, which check and time
// the module's routes against each other. Internal: only the test build of the
// library (tga_testing) has them; the installed library exports none.
//
// None is safe while another thread decodes, writes or converts.

#ifndef TEXTUREN_IMAGE_TESTING_SWITCHES_H
#define TEXTUREN_IMAGE_TESTING_SWITCHES_H

#include <cstdint>

// tga_decode reads a regular file of up to 96 KiB whole and decodes it from memory;
// a larger one goes through its stream and input buffer. This sets that size
// (0 sends every file with any bytes through the stream), so that tests and the
// fuzz target, whose files are small, check both ways against each other; a
// negative value sets it back.
void tga_set_whole_file_limit(std::int64_t bytes);

// The widest form of the kernels the module may choose (simd/dispatch.h): the
// plain loops, AVX2, or AVX-512 VBMI (the default); each where the processor has
// it, a narrower one where it does not.
enum class TgaKernels { plain, avx2, vbmi };
void tga_pin_kernels(TgaKernels widest);

// Sends every run-length encoded row through the encoder's dynamic programme
// (true), which rows of 3- and 4-byte pixels otherwise mostly skip, or lets the
// encoder choose again (false), so that tests check the two against each other.
void tga_pin_run_length_programme(bool pinned);

// What the switches set, read by the module itself.
extern std::int64_t tga_whole_file_limit;
extern TgaKernels tga_widest_kernels;
extern bool tga_rle_programme_pinned;

#endif
