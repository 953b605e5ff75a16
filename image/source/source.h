// Where the readers' bytes come from: one source for tga_load, tga_decode and the
// query, whatever the input. Internal to the module.
//
// A file, a pipe and bytes in memory all become a Source, and the readers and the
// query read them through these functions alone, never its fields (decode/decode.cpp
// lists the decoder's routes). It knows bytes, not the TGA layout: format/read.h
// reads the header, the footer and the extension area through it. Bytes in memory are read
// where they lie. A regular file of up to SMALL_FILE_BYTES is read whole,
// with one read, and is then bytes in memory. A pipe, or anything else that is
// not a regular file, is read to its end into memory (the header first, so that
// a file the header already refuses is not read on): it then gives exactly what
// a file of the same bytes gives, footer and extension area included. A larger
// regular file is streamed: the header and the fields before the pixels through
// the stream's own small buffer, the pixels either read straight into the result
// or, for the span drivers, through an input buffer (start_input_buffer).

#ifndef TEXTUREN_IMAGE_SOURCE_SOURCE_H
#define TEXTUREN_IMAGE_SOURCE_SOURCE_H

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

// Opens the file at `path` and makes it a source (see above); a pipe is read only
// as far as its first `first_bytes` for now (a header the reader may refuse).
// TGA_OK, TGA_ERR_OPEN when it cannot be opened, TGA_ERR_READ or TGA_ERR_MEMORY
// when reading it into memory fails. Close the source in every case.
int open_source(const char* path, std::size_t first_bytes, Source* in);

// All the input's bytes; -1 while a pipe is not read to its end.
inline std::int64_t input_size(const Source& in) { return in.size; }

// errno of a failed open or read, else 0.
inline int read_error(const Source& in) { return in.error; }

// Releases what the source holds and closes its file.
void close_source(Source* in);

// Up to `count` bytes from where the source stands into `to`, fewer when the input
// ends first: *got says how many. TGA_OK, or TGA_ERR_READ when a read fails (an
// input that ends is not a failure).
int take_up_to(Source& in, std::uint8_t* to, std::size_t count, std::size_t* got);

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

// The next `count` bytes: where they lie in memory, or read from a stream into
// `room` (which must hold them). Null when the input ends first or a read fails.
const std::uint8_t* take(Source& in, std::uint8_t* room, std::int64_t count);

// Sets up a stream's input buffer for the span drivers, sized for what is left of
// the file; nothing for bytes in memory. False when memory runs out.
bool start_input_buffer(Source& in);

// The input buffer's refill, for refill.
bool refill_buffer(Source& in, std::size_t need);

// The bytes at hand from where the source stands, and moving past them: what the
// span drivers read their pixels and packets from, once refill has made them
// available. Bytes in memory are all at hand from the start.
inline const std::uint8_t* at_hand(const Source& in) { return in.bytes + in.begin; }
inline std::size_t count_at_hand(const Source& in) { return in.end - in.begin; }
inline void move_on(Source& in, std::size_t count) { in.begin += count; }

// Makes at least `need` bytes (a packet's at most: a count byte and 128 pixels of
// 4 bytes) available from in.begin on, refilling the input buffer when fewer are
// left. False when the input ends first or a read fails; bytes in memory are all
// there from the start.
inline bool refill(Source& in, std::size_t need) { return in.end - in.begin >= need || refill_buffer(in, need); }

}  // namespace texturen::detail

#endif
