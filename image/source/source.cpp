// Sources of bytes: memory, a small file read whole, a pipe read to its end, a
// large file streamed (see source.h).

#include "source/source.h"

#include "platform/pages.h"
#include "texturen/tga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace texturen::detail {

std::int64_t whole_file_limit = SMALL_FILE_BYTES;

namespace {

// The input buffer: whole pieces of the file, far more than the largest packet;
// a page more for the offset the bytes keep (see refill_buffer).
constexpr auto PAGE = static_cast<std::size_t>(PAGE_BYTES);
constexpr std::size_t INPUT_BYTES = std::size_t{128} * 1024 + PAGE;

// A pipe's bytes go into memory of this size at first, twice as much each time
// it is full: a pipe's buffer holds this much.
constexpr std::size_t FIRST_PIPE_BYTES = std::size_t{64} * 1024;

void clear(Source* in) {
    in->file = nullptr;
    in->descriptor = -1;
    in->owned = nullptr;
    in->owned_room = 0;
    in->buffer = nullptr;
    in->bytes = nullptr;
    in->capacity = 0;
    in->begin = 0;
    in->end = 0;
    in->position = 0;
    in->size = -1;
    in->error = 0;
}

// The memory now holds all the input's bytes.
void hold_all(Source* in) {
    in->bytes = in->owned;
    in->position = static_cast<std::int64_t>(in->end);
    in->size = in->position;
}

// A regular file of `size` bytes, read whole.
int read_whole(int descriptor, std::int64_t size, Source* in) {
    in->owned_room = size > 0 ? static_cast<std::size_t>(size) : 1;
    in->owned = static_cast<std::uint8_t*>(std::malloc(in->owned_room));
    if (!in->owned) return TGA_ERR_MEMORY;
    std::int64_t got = 0;
    while (got < size) {
        const ssize_t n = read(descriptor, in->owned + got, static_cast<std::size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            in->error = errno;
            return TGA_ERR_READ;
        }
        if (n == 0) break;  // shorter than it was a moment ago: what is there counts
        got += n;
    }
    in->end = static_cast<std::size_t>(got);
    hold_all(in);
    return TGA_OK;
}

// Reads a pipe into memory until `want` bytes are there, or to its end when
// `want` is negative. At its end the pipe is closed and its size known.
int read_pipe(Source& in, std::int64_t want) {
    while (want < 0 || static_cast<std::int64_t>(in.end) < want) {
        if (in.end == in.owned_room) {
            const std::size_t room = in.owned_room > 0 ? 2 * in.owned_room : FIRST_PIPE_BYTES;
            if (room < in.owned_room || room > SIZE_MAX / 2) return TGA_ERR_MEMORY;
            auto* grown = static_cast<std::uint8_t*>(std::realloc(in.owned, room));
            if (!grown) return TGA_ERR_MEMORY;
            in.owned = grown;
            in.owned_room = room;
        }
        const ssize_t n = read(in.descriptor, in.owned + in.end, in.owned_room - in.end);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            in.error = errno;
            return TGA_ERR_READ;
        }
        if (n == 0) {
            close(in.descriptor);
            in.descriptor = -1;
            hold_all(&in);
            return TGA_OK;
        }
        in.end += static_cast<std::size_t>(n);
    }
    in.bytes = in.owned;
    in.position = static_cast<std::int64_t>(in.end);
    return TGA_OK;
}

// A stream's read of `count` bytes into `to`: false when it gives fewer.
bool read_stream(Source& in, std::uint8_t* to, std::size_t count) {
    const std::size_t got = std::fread(to, 1, count, in.file);
    in.position += static_cast<std::int64_t>(got);
    if (got == count) return true;
    if (std::ferror(in.file)) in.error = errno;
    return false;
}

}  // namespace

void memory_source(const std::uint8_t* data, std::size_t size, Source* in) {
    clear(in);
    in->bytes = data;
    in->end = size;
    in->position = static_cast<std::int64_t>(size);
    in->size = in->position;
}

int open_source(const char* path, std::size_t first_bytes, Source* in) {
    clear(in);
    const int descriptor = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (descriptor < 0) {
        in->error = path ? errno : 0;
        return TGA_ERR_OPEN;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        in->descriptor = descriptor;
        return read_pipe(*in, static_cast<std::int64_t>(first_bytes));
    }
    const auto size = static_cast<std::int64_t>(info.st_size);
    if (size <= whole_file_limit) {
        const int status = read_whole(descriptor, size, in);
        close(descriptor);
        return status;
    }
    in->file = fdopen(descriptor, "rb");
    if (!in->file) {
        in->error = errno;
        close(descriptor);
        return TGA_ERR_OPEN;
    }
    // Its size fixed here, not left to the file system; on a cache line, like the
    // pixels, so that copying out of it never meets the slow case that
    // alloc_pixels describes.
    std::setvbuf(in->file, in->stream_buffer, _IOFBF, sizeof in->stream_buffer);
    in->size = size;
    return TGA_OK;
}

void close_source(Source* in) {
    if (in->file) std::fclose(in->file);
    if (in->descriptor >= 0) close(in->descriptor);
    std::free(in->owned);
    std::free(in->buffer);
    in->file = nullptr;
    in->descriptor = -1;
    in->owned = nullptr;
    in->buffer = nullptr;
}

int take_up_to(Source& in, std::uint8_t* to, std::size_t count, std::size_t* got) {
    if (!in.file) {
        *got = count_at_hand(in) < count ? count_at_hand(in) : count;
        std::memcpy(to, at_hand(in), *got);
        move_on(in, *got);
        return TGA_OK;
    }
    *got = std::fread(to, 1, count, in.file);
    in.position += static_cast<std::int64_t>(*got);
    if (std::ferror(in.file)) {
        in.error = errno;
        return TGA_ERR_READ;
    }
    return TGA_OK;
}

int read_to_end(Source& in) { return in.descriptor >= 0 ? read_pipe(in, -1) : TGA_OK; }

bool skip(Source& in, std::int64_t count) {
    if (in.file && !in.buffer) {
        // Through the stream's own buffer, which holds them, or most of them.
        std::uint8_t scratch[4096];
        while (count > 0) {
            const std::size_t want =
                count < static_cast<std::int64_t>(sizeof scratch) ? static_cast<std::size_t>(count) : sizeof scratch;
            if (!read_stream(in, scratch, want)) return false;
            count -= static_cast<std::int64_t>(want);
        }
        return true;
    }
    while (count > 0) {
        if (!refill(in, 1)) return false;
        const auto available = static_cast<std::int64_t>(in.end - in.begin);
        const std::int64_t n = count < available ? count : available;
        in.begin += static_cast<std::size_t>(n);
        count -= n;
    }
    return true;
}

bool read_at(const Source& in, std::int64_t offset, std::uint8_t* to, std::size_t count) {
    if (offset < 0 || in.size < 0 || offset > in.size - static_cast<std::int64_t>(count)) return false;
    if (!in.file) {
        std::memcpy(to, in.bytes + offset, count);
        return true;
    }
    return pread(fileno(in.file), to, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

const std::uint8_t* take(Source& in, std::uint8_t* room, std::int64_t count) {
    const std::size_t buffered = in.end - in.begin;
    const auto bytes = static_cast<std::size_t>(count);
    if (!in.file) {
        if (bytes > buffered) return nullptr;
        const std::uint8_t* at = in.bytes + in.begin;
        in.begin += bytes;
        return at;
    }
    // A stream: what its input buffer holds, then the rest straight from the file.
    const std::size_t first = buffered < bytes ? buffered : bytes;
    if (first > 0) std::memcpy(room, in.bytes + in.begin, first);
    in.begin += first;
    if (first < bytes && !read_stream(in, room + first, bytes - first)) return nullptr;
    return room;
}

bool start_input_buffer(Source& in) {
    if (!in.file) return true;
    // A small file (streamed only by the test switch) needs no more than its own
    // size, a page for the offset and one for the largest packet (513 bytes).
    const auto page = static_cast<std::int64_t>(PAGE);
    const std::int64_t small = (bytes_left(in) + 3 * page - 1) / page * page;
    in.capacity = small < static_cast<std::int64_t>(INPUT_BYTES) ? static_cast<std::size_t>(small) : INPUT_BYTES;
    in.buffer = static_cast<std::uint8_t*>(std::aligned_alloc(PAGE, in.capacity));
    if (!in.buffer) return false;
    in.bytes = in.buffer;
    in.begin = 0;
    in.end = 0;
    return true;
}

// Each byte sits at the offset within a page that it has in the file: the stream
// reads whole pages of the file straight into the buffer, and the kernel's copy
// runs far slower when its destination lies a few bytes past its source
// within the page (see alloc_pixels).
bool refill_buffer(Source& in, std::size_t need) {
    if (!in.buffer) return false;
    const std::size_t kept = in.end - in.begin;
    const std::size_t start = page_offset(in.position - static_cast<std::int64_t>(kept));
    std::memmove(in.buffer + start, in.buffer + in.begin, kept);
    in.begin = start;
    in.end = start + kept;
    while (in.end - in.begin < need) {
        const std::size_t got = std::fread(in.buffer + in.end, 1, in.capacity - in.end, in.file);
        if (got == 0) {
            if (std::ferror(in.file)) in.error = errno;
            return false;
        }
        in.end += got;
        in.position += static_cast<std::int64_t>(got);
    }
    return true;
}

}  // namespace texturen::detail
