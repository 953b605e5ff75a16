// The test build's switches (see switches.h).

#include "testing/switches.h"

#include "decode/sources.h"

// Plain stores into globals that last until set again; only a negative limit is translated, so -1
// stores TGA_SMALL_FILE_BYTES while 0 stays 0.
void tga_set_whole_file_limit(std::int64_t bytes) { tga_whole_file_limit = bytes < 0 ? TGA_SMALL_FILE_BYTES : bytes; }

void tga_pin_kernels(TgaKernels widest) { tga_widest_kernels = widest; }

void tga_pin_run_length_programme(bool pinned) { tga_rle_programme_pinned = pinned; }
