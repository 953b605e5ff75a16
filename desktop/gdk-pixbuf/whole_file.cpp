// A whole file at once, as gdk_pixbuf_new_from_file reads it: a regular file is
// mapped and decoded where it lies, so the loader adds no copy of the file to the
// decoder's work; anything else is read to its end first.

#include "loader.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

namespace {

GdkPixbuf* read_to_end(FILE* file, GError** error) {
    std::vector<std::uint8_t> bytes;
    try {
        std::uint8_t piece[65536];
        for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
            bytes.insert(bytes.end(), piece, piece + got);
    } catch (const std::bad_alloc&) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (std::ferror(file)) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, tga_status_text(TGA_ERR_READ));
        return nullptr;
    }
    return texturen_decode_pixbuf(bytes.data(), bytes.size(), error);
}

}  // namespace

GdkPixbuf* texturen_load(FILE* file, GError** error) {
    struct stat facts {};
    const long position = std::ftell(file);
    if (position < 0 || fstat(fileno(file), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size <= position)
        return read_to_end(file, error);
    const auto size = static_cast<std::size_t>(facts.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    if (mapped == MAP_FAILED) return read_to_end(file, error);
    const auto* start = static_cast<const unsigned char*>(mapped) + position;
    GdkPixbuf* pixbuf = texturen_decode_pixbuf(start, size - static_cast<std::size_t>(position), error);
    munmap(mapped, size);
    return pixbuf;
}
