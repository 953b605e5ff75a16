// The file a writer creates, shared by tga_write and tga_write_as: opened for
// large pieces, and never left half written.

#ifndef TEXTUREN_IMAGE_TGA_OUTPUT_H
#define TEXTUREN_IMAGE_TGA_OUTPUT_H

#include "platform/pages.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

namespace texturen::detail {

// One piece of a file as the writers stage it. The staging buffer, a piece and a
// page (and up to a page more that aligning it costs), stays below the size from
// which malloc maps fresh memory for every call (128 KiB in glibc), so that a
// small write does not pay a page fault for every 4 KiB of its staging.
constexpr std::int64_t WRITE_PIECE_BYTES = std::int64_t{112} * 1024;

struct Output {
    std::FILE* file;
    bool regular;          // a regular file, which a failed write removes again
    struct stat identity;  // of the file opened, so that only it is removed
};

// Creates or truncates the file at `path` for writing, without a stream buffer:
// the writers hand it whole pieces, which a buffer would only copy again. False
// when the file cannot be created.
bool open_output(const char* path, Output* out);

// Flushes and closes the file. When `ok` is false, or the flush or the close
// fails, the file is emptied and its name removed (only while the name still
// leads to this file) and TGA_ERR_WRITE is returned; otherwise TGA_OK.
int close_output(Output* out, const char* path, bool ok);

}  // namespace texturen::detail

#endif
