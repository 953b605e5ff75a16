// The test build's switches (see switches.h).

#include "testing/switches.h"

#include "encode/run_length.h"
#include "simd/dispatch.h"
#include "source/source.h"

namespace texturen::detail {

// open_source compares a regular file's size with this limit once, on opening, so a change leaves
// sources already open on their route.
void set_whole_file_limit(std::int64_t bytes) { whole_file_limit = bytes < 0 ? SMALL_FILE_BYTES : bytes; }

void pin_kernels(Kernels widest) { widest_kernels = widest; }

void pin_run_length_programme(bool pinned) { rle_programme_pinned = pinned; }

}  // namespace texturen::detail
