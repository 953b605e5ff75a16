// A whole file at once, as gdk_pixbuf_new_from_file reads it.
//
// Read, never mapped: another program may cut the file short while it is read
// (a download being replaced, an editor saving), and a mapped page past the new
// end would end the host program, a viewer or a file manager, with SIGBUS. A
// read that comes up short instead gives bytes that end early, which the decoder
// refuses with its reason.
//
// A regular file read from its start is decoded as tga_decode decodes a file by
// its name, streamed through the decoder's own small buffers, which costs less
// than its bytes read into memory first: it is opened again through the
// descriptor gdk-pixbuf holds (/proc/self/fd), so that it is the very file
// gdk-pixbuf opened, whatever its name now names. Anything else, or where that
// cannot be opened, is read to its end and decoded from memory.

#include "loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t PIECE = std::size_t{64} * 1024;

// Bytes from malloc, grown without being cleared first.
struct Bytes {
    std::uint8_t* data = nullptr;
    std::size_t size = 0, room = 0;
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { std::free(data); }
    bool make_room(std::size_t wanted) {
        if (wanted <= room) return true;
        auto* grown = static_cast<std::uint8_t*>(std::realloc(data, wanted));
        if (!grown) return false;
        data = grown;
        room = wanted;
        return true;
    }
};

// Reads `file` from where it stands to its end; false, with `error` set, when
// its bytes cannot be held or a read fails. A regular file's size, known ahead,
// makes one buffer and one read of it; a file that grows meanwhile, or a pipe,
// grows the buffer as its bytes come.
bool read_to_end(FILE* file, const struct stat& facts, Bytes* bytes, GError** error) {
    const long position = std::ftell(file);
    std::size_t wanted = PIECE;
    if (position >= 0 && S_ISREG(facts.st_mode) && facts.st_size > position)
        wanted = static_cast<std::size_t>(facts.st_size - position) + 1;  // one more: the end is seen at once
    for (;;) {
        if (!bytes->make_room(bytes->size + wanted)) {
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                                tga_status_text(TGA_ERR_MEMORY));
            return false;
        }
        const std::size_t n = std::fread(bytes->data + bytes->size, 1, wanted, file);
        bytes->size += n;
        if (n < wanted) break;
        wanted = std::max(PIECE, bytes->size);
    }
    if (std::ferror(file)) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, tga_status_text(TGA_ERR_READ));
        return false;
    }
    return true;
}

}  // namespace

GdkPixbuf* texturen_load(FILE* file, GError** error) {
    struct stat facts {};
    const int descriptor = fileno(file);
    const bool regular = fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode);
    if (regular && std::ftell(file) == 0) {
        // The link opens the very file gdk-pixbuf holds, whatever its name now names.
        TgaImage* image = tga_decode(("/proc/self/fd/" + std::to_string(descriptor)).c_str());
        if (!image || image->status != TGA_ERR_OPEN) return texturen_pixbuf_of(image, error);
        tga_free(image);  // no /proc here: the file is read below
    }
    Bytes bytes;
    if (!read_to_end(file, facts, &bytes, error)) return nullptr;
    return texturen_decode_pixbuf(bytes.data, bytes.size, error);
}
