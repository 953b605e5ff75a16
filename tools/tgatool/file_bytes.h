// A file's bytes, had with one open and read to its end, a regular file and a pipe
// alike, so that both give the same report.

#ifndef TEXTUREN_TOOLS_FILE_BYTES_H
#define TEXTUREN_TOOLS_FILE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

class FileBytes {
public:
    // Opens and reads the file at `path` ("-": standard input); readable() says
    // whether that worked.
    explicit FileBytes(const char* path);
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool readable() const { return readable_; }
    // Never null, also for an empty file (the module takes null for no input at all).
    const std::uint8_t* data() const;
    std::size_t size() const { return size_; }

private:
    bool readable_ = false;
    std::vector<std::uint8_t> read_;
    std::size_t size_ = 0;
};

#endif
