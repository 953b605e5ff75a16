// A file's bytes, had with one open: a regular file mapped into memory, whose
// pages the system reads only as they are looked at (the query looks at the
// header and the footer alone), anything else (a pipe) read to its end.

#ifndef TEXTUREN_TOOLS_FILE_BYTES_H
#define TEXTUREN_TOOLS_FILE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

class FileBytes {
public:
    // Opens and maps or reads the file at `path`; readable() says whether that worked.
    explicit FileBytes(const char* path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool readable() const { return readable_; }
    // Never null, also for an empty file (the module takes null for no input at all).
    const std::uint8_t* data() const;
    std::size_t size() const { return size_; }

private:
    bool readable_ = false;
    void* mapped_ = nullptr;  // the mapping, or null when the bytes were read
    std::vector<std::uint8_t> read_;
    std::size_t size_ = 0;
};

#endif
