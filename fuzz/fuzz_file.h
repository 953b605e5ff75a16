// In-memory files for the fuzz targets: the module reads and writes paths, so each
// input goes into a memfd and the module opens it as /proc/self/fd/N, through the
// same fopen, fread and fstat as a file on disk, without touching a disk.

#ifndef TEXTUREN_FUZZ_FUZZ_FILE_H
#define TEXTUREN_FUZZ_FUZZ_FILE_H

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct FuzzFile {
    int fd;
    std::string path;  // "/proc/self/fd/N", for tga_load and tga_write
};

// A memfd made once and reused for every input. Aborts when none can be had:
// without it the target would test nothing.
inline FuzzFile fuzz_file_open(const char* name) {
    const int fd = memfd_create(name, 0);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return FuzzFile{fd, "/proc/self/fd/" + std::to_string(fd)};
}

// Replaces the file's contents with `size` bytes of `data`.
inline void fuzz_file_fill(const FuzzFile& file, const std::uint8_t* data, std::size_t size) {
    if (ftruncate(file.fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

inline std::vector<std::uint8_t> fuzz_file_bytes(const FuzzFile& file) {
    struct stat info;
    if (fstat(file.fd, &info) != 0) std::abort();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// A broken promise of the module: says which, then stops the run so that the
// fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

#endif
