// The progress line of a batch on a terminal: files and bytes done, the rate and
// the time left, in one short line that \r redraws.

#ifndef TEXTUREN_TOOLS_PROGRESS_H
#define TEXTUREN_TOOLS_PROGRESS_H

#include <cstddef>
#include <cstdint>
#include <string>

struct Progress {
    std::size_t files_done, files;
    std::uint64_t bytes_done, bytes;  // of the input files
    double seconds;                   // since the batch began
};

// "12/1000 files, 3.1 of 256.0 MB, 45.2 MB/s, 0:06 left": the sizes in the unit
// that suits the whole, the rate in its own; the rate and the time left only once
// bytes are done and a second has passed.
std::string progress_line(const Progress& progress);

#endif
