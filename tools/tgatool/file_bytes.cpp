// A file's bytes, had with one open.

#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t PIECE = std::size_t{64} * 1024;

// Reads `descriptor` to its end into `bytes`. False when a read fails (a directory).
bool read_to_end(int descriptor, std::vector<std::uint8_t>* bytes) {
    for (;;) {
        const std::size_t got = bytes->size();
        bytes->resize(got + PIECE);
        const ssize_t n = read(descriptor, bytes->data() + got, PIECE);
        bytes->resize(got + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
    }
}

}  // namespace

FileBytes::FileBytes(const char* path) {
    const bool standard_input = std::strcmp(path, "-") == 0;
    const int descriptor = standard_input ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    // Read, not mapped: a mapped file that another program shortens meanwhile would
    // end the tool with SIGBUS instead of a message.
    struct stat facts;
    if (fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0) {
        read_.reserve(static_cast<std::size_t>(facts.st_size) + 1);
    }
    readable_ = read_to_end(descriptor, &read_);
    size_ = read_.size();
    if (!standard_input) close(descriptor);
}

const std::uint8_t* FileBytes::data() const {
    static const std::uint8_t no_bytes = 0;
    return read_.empty() ? &no_bytes : read_.data();
}
