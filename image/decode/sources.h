// Where the readers' bytes come from: one source for tga_load and tga_decode,
// whatever the input. Internal to the module.
//
// A file, a pipe and bytes in memory all become a Source, and one decoder reads
// them through it (decode/decode.cpp lists its routes). Bytes in memory are read
// where they lie. A regular file of up to SMALL_FILE_BYTES is read whole,
// with one read, and is then bytes in memory. A pipe, or anything else that is
// not a regular file, is read to its end into memory (the header first, so that
// a file the header already refuses is not read on): it then gives exactly what
// a file of the same bytes gives, footer and extension area included. A larger
// regular file is streamed: the header and the fields before the pixels through
// the stream's own small buffer, the pixels either read straight into the result
// or, for the packet driver, through an input buffer (start_input_buffer).

#ifndef TEXTUREN_IMAGE_DECODE_SOURCES_H
#define TEXTUREN_IMAGE_DECODE_SOURCES_H

#include "format/parse.h"
#include "format/reasons.h"
#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace texturen::detail {

// A regular file this small is read whole, with one read, into a buffer of its
// size and decoded from there: no stream, no input buffer, no further questions to
// the kernel. Below malloc's threshold for fresh pages from the kernel (128 KiB),
// so the buffer comes from memory the process has already.
constexpr std::int64_t SMALL_FILE_BYTES = std::int64_t{96} * 1024;

// The largest regular file read whole: SMALL_FILE_BYTES. Only the test library's
// switch (testing/switches.h) moves it, so that small test files take the stream's
// way too.
extern std::int64_t whole_file_limit;

// The bytes of one source. Those not yet used are [bytes + begin, bytes + end).
// Holds the stream's buffer, so it stays where it was opened (never copied).
struct Source {
    std::FILE* file;            // a large regular file, streamed; null for bytes in memory
    int descriptor;             // a pipe not yet read to its end, else -1
    std::uint8_t* owned;        // bytes read into memory (a small file, a pipe): the source frees them
    std::size_t owned_room;     // their allocation's size
    std::uint8_t* buffer;       // a stream's input buffer, on a page boundary; null until started
    const std::uint8_t* bytes;  // the input buffer, or the bytes in memory
    std::size_t capacity;       // of the input buffer
    std::size_t begin, end;
    std::int64_t position;  // input offset of the byte at `end` (a stream: the next byte it reads)
    std::int64_t size;      // all the input's bytes; -1 while a pipe is not read to its end
    int error;              // errno of a failed open or read, else 0
    // For the header's and the fields' small reads; the pixels' large ones bypass it.
    alignas(64) char stream_buffer[4096];
};

// Bytes in memory, read where they lie; they must outlive the source.
void memory_source(const std::uint8_t* data, std::size_t size, Source* in);

// Opens the file at `path` and makes it a source (see above). TGA_OK, TGA_ERR_OPEN
// when it cannot be opened, TGA_ERR_READ or TGA_ERR_MEMORY when reading it into
// memory fails. Close the source in every case.
int open_source(const char* path, Source* in);

// What a reader knew of the source when it gave its status, for the reason of a
// refusal: the header as far as it was read, the input's size, a failed read's
// error; `load` for tga_load's rules.
inline Refusal refusal_of(const Source& in, const FileHeader& header, bool load) {
    Refusal refusal{};
    refusal.header = header;
    refusal.input_size = in.size;
    refusal.error = in.error;
    refusal.load = load;
    return refusal;
}

// Releases what the source holds and closes its file.
void close_source(Source* in);

// Reads and parses the 18 header bytes (parse_header), and puts image type,
// width, height and depth into the record too. TGA_OK, or TGA_ERR_READ when the
// read fails (a header cut short is not a failure: `complete` says so).
int take_header(Source& in, FileHeader* header, TgaImage* image);

// Reads a pipe to its end, so that its size and its footer are known as a file's
// are; any other source has them already. Returns the status.
int read_to_end(Source& in);

// The bytes after those used so far.
inline std::int64_t bytes_left(const Source& in) {
    return in.size - (in.position - static_cast<std::int64_t>(in.end - in.begin));
}

// Moves past `count` bytes that are not pixels (the ID field, a colour map that a
// true-colour file may carry). Reading them, rather than seeking, notices a file
// that ends inside them. False when it does.
bool skip(Source& in, std::int64_t count);

// `count` bytes at input offset `offset`, wherever the source stands, into `to`:
// for a stream with pread, which leaves its position and buffers as they are.
// False when they are not all there.
bool read_at(const Source& in, std::int64_t offset, std::uint8_t* to, std::size_t count);

// The footer in the source's last bytes (not present when the source is too
// short for one, or its size is unknown, or the read fails). The source must
// know its size (read_to_end).
Footer read_footer(const Source& in);

// The next `count` bytes: where they lie in memory, or read from a stream into
// `room` (which must hold them). Null when the input ends first or a read fails.
const std::uint8_t* take(Source& in, std::uint8_t* room, std::int64_t count);

// Sets up a stream's input buffer for the packet driver, sized for what is left of
// the file; nothing for bytes in memory. False when memory runs out.
bool start_input_buffer(Source& in);

// The input buffer's refill, for refill.
bool refill_buffer(Source& in, std::size_t need);

// Makes at least `need` bytes (a packet's at most: a count byte and 128 pixels of
// 4 bytes) available from in.begin on, refilling the input buffer when fewer are
// left. False when the input ends first or a read fails; bytes in memory are all
// there from the start.
inline bool refill(Source& in, std::size_t need) { return in.end - in.begin >= need || refill_buffer(in, need); }

}  // namespace texturen::detail

#endif
