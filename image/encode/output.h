// The file a writer creates, shared by tga_write and tga_write_as: written a
// staged piece at a time, and never left half written.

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

// A file's bytes staged a piece at a time in a buffer that starts on a page, each
// piece at the page offset its first byte has in the file. That matters: the
// kernel's copy into the file slows down badly when its destination lies
// a few bytes past its source modulo the page size, and a large malloc'd buffer,
// which starts 16 bytes into a page, would send its byte i from page offset 16 + i
// to file offset 18 + i. The writers put their bytes at staging_end and count them
// in `staged`, then write the piece.
struct Staging {
    std::uint8_t* buffer;   // on a page, from aligned_alloc
    std::uint8_t* piece;    // where the current piece starts in it
    std::int64_t staged;    // the current piece's bytes so far
    std::int64_t position;  // the file offset of piece[0]
};

// A staging buffer of at least `bytes` bytes, the first piece at its start. False
// when memory runs out.
bool start_staging(std::int64_t bytes, Staging* staging);
void end_staging(Staging* staging);

inline std::uint8_t* staging_end(const Staging& staging) { return staging.piece + staging.staged; }

// Writes the current piece to `file` and starts the next one, empty, at the page
// offset its first byte has in the file. False when the write fails.
bool write_piece(std::FILE* file, Staging& staging);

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
