// The writers' file: created, written a staged piece at a time, and removed again
// when a write fails.

#include "encode/output.h"

#include "texturen/tga.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace texturen::detail {

namespace {

// Removes the file at `path` only when it is still the file that was written: a
// symbolic link named by `path` stays, and so does whatever was put there since.
void remove_if_same(const char* path, const struct stat& written) {
    struct stat now;
    if (lstat(path, &now) == 0 && now.st_dev == written.st_dev && now.st_ino == written.st_ino) {
        std::remove(path);
    }
}

}  // namespace

bool start_staging(std::int64_t bytes, Staging* staging) {
    const std::int64_t pages = (bytes + PAGE_BYTES - 1) / PAGE_BYTES;
    staging->buffer =
        static_cast<std::uint8_t*>(std::aligned_alloc(PAGE_BYTES, static_cast<std::size_t>(pages * PAGE_BYTES)));
    staging->piece = staging->buffer;
    staging->staged = 0;
    staging->position = 0;
    return staging->buffer != nullptr;
}

void end_staging(Staging* staging) {
    std::free(staging->buffer);
    staging->buffer = nullptr;
}

bool write_piece(std::FILE* file, Staging& staging) {
    const auto bytes = static_cast<std::size_t>(staging.staged);
    if (std::fwrite(staging.piece, 1, bytes, file) != bytes) return false;
    staging.position += staging.staged;
    staging.piece = staging.buffer + page_offset(staging.position);
    staging.staged = 0;
    return true;
}

bool open_output(const char* path, Output* out) {
    out->file = std::fopen(path, "wbe");  // e: close-on-exec, so that no child process inherits it
    if (!out->file) return false;
    std::setvbuf(out->file, nullptr, _IONBF, 0);
    out->regular = fstat(fileno(out->file), &out->identity) == 0 && S_ISREG(out->identity.st_mode);
    return true;
}

int close_output(Output* out, const char* path, bool ok) {
    if (ok) ok = std::fflush(out->file) == 0;
    // Half a picture is worse than none: nobody should load it later. Emptied
    // first, so that a file reached through a link, or by another name, holds no
    // half picture either.
    if (!ok && out->regular && ftruncate(fileno(out->file), 0) != 0) {
        // Nothing more to do: the name is removed below all the same.
    }
    if (std::fclose(out->file) != 0) ok = false;
    out->file = nullptr;
    if (ok) return TGA_OK;
    if (out->regular) remove_if_same(path, out->identity);
    return TGA_ERR_WRITE;
}

}  // namespace texturen::detail
