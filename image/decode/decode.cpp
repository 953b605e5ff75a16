// The decoder: tga_decode and tga_decode_memory, for every kind of TGA file.
//
// One core serves both (decode_input): a large file's pixels (values, indices or
// packets) arrive in large pieces through an input buffer, a small file is read
// whole first, and bytes in memory are read where they lie. They are turned into
// the result's form one span at a time: a span never crosses a row (short packets
// aside, where the rows lie in the file's order; see put_short_packets), so each
// row is written left to right into the place it takes in the bottom-first order,
// then mirrored if the file stores it right to left. Uncompressed 8-bit grey, 24-
// and 32-bit files stored left to right need no more than the reader does, and
// take its path.

#include "decode/rows.h"
#include "decode/short_packets.h"
#include "decode/sources.h"
#include "format/layout.h"
#include "format/parse.h"
#include "format/reasons.h"
#include "platform/pages.h"
#include "record/pixels.h"
#include "simd/swap.h"
#include "testing/switches.h"
#include "texturen/tga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The switch's value in the test build; this size everywhere else.
std::int64_t tga_whole_file_limit = TGA_SMALL_FILE_BYTES;

namespace {

// How one pixel of the file becomes one of the result.
enum class Conversion {
    copy,        // 8-bit grey to 8-bit grey
    swap,        // B, G, R (A) to R, G, B (A)
    drop_alpha,  // B, G, R, A to R, G, B
    grey_alpha,  // grey, alpha to R, G, B, A with R = G = B = grey
    grey_only,   // grey, alpha to grey
    widen_16,    // a 15- or 16-bit pixel to R, G, B (A), worked out pixel by pixel
    table_8,     // an 8-bit index into the table
    table_16,    // a 16-bit index, or a 15- or 16-bit pixel, into the table
};

// A picture of 15- or 16-bit pixels this large looks each up in a table of all
// 65536 values; a smaller one would spend longer making the table than using it.
constexpr std::int64_t TABLE_16_PIXELS = 65536;

// What the file holds and what the result is.
struct Form {
    bool run_length;  // types 9, 10, 11
    int in_bytes;     // bytes of one pixel (or index) in the file
    int out_bytes;    // 1, 3 or 4
    Conversion conversion;
    bool alpha;  // the file's pixels carry an alpha the result keeps
    bool top_first;
    bool right_to_left;
};

// A table of result pixels, 4 bytes each (R, G, B, A; a 3-byte result takes the
// first three, and has 0 for A), for colour-mapped files and large 15- and 16-bit
// ones. Value v of the file is entry v - first; entries from `length` on do not
// exist.
struct Table {
    std::uint8_t* entries;
    std::uint32_t first;
    std::uint32_t length;
};

// Input buffer: big enough for whole pieces of the file, far more than the largest
// packet (a count byte and 128 pixels of 4 bytes); a page more, see fill.
constexpr auto PAGE_BYTES = static_cast<std::size_t>(TGA_PAGE_BYTES);
constexpr std::size_t INPUT_BYTES = std::size_t{128} * 1024 + PAGE_BYTES;

// Where the decoder's input comes from: the bytes of a file through an input
// buffer, or bytes in memory, read where they are. Either way, the bytes not yet
// used are [bytes + begin, bytes + end).
struct Input {
    std::FILE* file;            // the file, or null for bytes in memory
    std::uint8_t* buffer;       // a file's input buffer, on a page boundary; null until needed
    const std::uint8_t* bytes;  // the input buffer, or the bytes in memory
    std::size_t capacity;       // of the buffer: INPUT_BYTES, or less for a small file
    std::size_t begin, end;
    std::int64_t position;   // the file offset of the byte at `end`
    std::int64_t file_size;  // all the input's bytes: a regular file's size as tga_decode found it
                             // on opening, or the bytes in memory; -1 for a pipe
};

Input memory_input(const std::uint8_t* data, std::size_t size) {
    Input in{};
    in.bytes = data;
    in.end = size;
    in.file_size = static_cast<std::int64_t>(size);
    in.begin = size < TGA_HEADER_SIZE ? size : TGA_HEADER_SIZE;
    return in;
}

// Makes at least `need` (at most capacity - PAGE_BYTES) bytes available from
// in.begin on. False when the input ends first or a read fails; bytes in memory
// are all there from the start.
// Each byte sits at the offset within a page that it has in the file: the stream
// reads whole pages of the file straight into the buffer, and the kernel's copy
// runs several times slower when its destination lies a few bytes past its source
// within the page (see tga_alloc_pixels).
bool fill(Input& in, std::size_t need) {
    if (in.end - in.begin >= need) return true;
    if (!in.buffer) return false;
    const std::size_t kept = in.end - in.begin;
    const std::int64_t kept_from = in.position - static_cast<std::int64_t>(kept);  // its file offset
    const auto start = static_cast<std::size_t>(kept_from % static_cast<std::int64_t>(PAGE_BYTES));
    std::memmove(in.buffer + start, in.buffer + in.begin, kept);
    in.begin = start;
    in.end = start + kept;
    while (in.end - in.begin < need) {
        const std::size_t got = std::fread(in.buffer + in.end, 1, in.capacity - in.end, in.file);
        if (got == 0) return false;
        in.end += got;
        in.position += static_cast<std::int64_t>(got);
    }
    return true;
}

bool skip(Input& in, std::int64_t count) {
    while (count > 0) {
        if (!fill(in, 1)) return false;
        const auto available = static_cast<std::int64_t>(in.end - in.begin);
        const std::int64_t n = count < available ? count : available;
        in.begin += static_cast<std::size_t>(n);
        count -= n;
    }
    return true;
}

// A 5-bit channel widened to 8 bits, in integers, as stb_image and Pillow do.
std::uint8_t widen5(unsigned value) { return static_cast<std::uint8_t>((value & 31) * 255 / 31); }

// One result pixel, R, G, B, A, from a 15- or 16-bit value (A R R R R R G G |
// G G G B B B B B, little-endian): the top bit is alpha only when `alpha`.
void entry_from_16(std::uint8_t* entry, unsigned value, bool alpha) {
    entry[0] = widen5(value >> 10);
    entry[1] = widen5(value >> 5);
    entry[2] = widen5(value);
    entry[3] = !alpha || (value & 0x8000) ? 255 : 0;
}

// One result pixel, R, G, B, A, from a colour-map entry as the file stores it.
void entry_from_file(std::uint8_t* entry, const std::uint8_t* stored, int entry_bits, bool alpha) {
    if (entry_bits <= 16) {
        entry_from_16(entry, tga_le16(stored), alpha && entry_bits == 16);
        return;
    }
    entry[0] = stored[2];
    entry[1] = stored[1];
    entry[2] = stored[0];
    entry[3] = alpha && entry_bits == 32 ? stored[3] : 255;
}

// Looks `count` values of the file (1 or 2 bytes each) up in the table; false,
// before writing anything, when one lies outside it. A 3-byte result goes out 8
// pixels at a time as three 8-byte words (the entries' fourth byte is zero then),
// and otherwise 4 bytes a pixel, the last pixel with exactly its own bytes, so
// that nothing is written past the span.
template <int IN_BYTES, int OUT_BYTES>
bool look_up(std::uint8_t* to, const std::uint8_t* from, std::int64_t count, const Table& table) {
    // In locals: the stores through `to` could otherwise be the table's fields.
    const std::uint8_t* const entries = table.entries;
    const std::uint32_t first = table.first, length = table.length;
    auto index = [=](std::int64_t k) {
        const std::uint32_t value = IN_BYTES == 1 ? from[k] : tga_le16(from + 2 * k);
        return value - first;  // wraps round when below
    };
    if (count <= 0) return true;
    // The table's values form one interval: the smallest and largest tell.
    if (first > 0 || length < (IN_BYTES == 1 ? 256u : 65536u)) {
        std::uint32_t low = 0xffff, high = 0;
        for (std::int64_t k = 0; k < count; ++k) {
            const std::uint32_t value = IN_BYTES == 1 ? from[k] : tga_le16(from + 2 * k);
            low = value < low ? value : low;
            high = value > high ? value : high;
        }
        if (low < first || high - first >= length) return false;
    }

    std::int64_t k = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    auto entry = [=](std::int64_t at) {
        std::uint32_t word;
        std::memcpy(&word, entries + 4 * static_cast<std::size_t>(index(at)), 4);
        return static_cast<std::uint64_t>(word);
    };
    if (OUT_BYTES == 3) {
        for (; k + 8 <= count; k += 8, to += 24) {
            const std::uint64_t a = entry(k), b = entry(k + 1), c = entry(k + 2), d = entry(k + 3);
            const std::uint64_t e = entry(k + 4), f = entry(k + 5), g = entry(k + 6), h = entry(k + 7);
            const std::uint64_t word0 = a | b << 24 | c << 48;
            const std::uint64_t word1 = c >> 16 | d << 8 | e << 32 | f << 56;
            const std::uint64_t word2 = f >> 8 | g << 16 | h << 40;
            std::memcpy(to, &word0, 8);
            std::memcpy(to + 8, &word1, 8);
            std::memcpy(to + 16, &word2, 8);
        }
    }
#endif
    for (; k + 1 < count; ++k, to += OUT_BYTES) {
        std::memcpy(to, entries + 4 * static_cast<std::size_t>(index(k)), 4);
    }
    if (k < count) std::memcpy(to, entries + 4 * static_cast<std::size_t>(index(k)), OUT_BYTES);
    return true;
}

// Turns `count` pixels of the file at `from` into the result's form at `to`.
// False when an index lies outside the colour map.
bool convert(const Form& form, const Table& table, std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    switch (form.conversion) {
        case Conversion::copy: std::memcpy(to, from, static_cast<std::size_t>(count)); return true;
        case Conversion::swap: tga_swap_red_blue(to, from, count * form.out_bytes, form.out_bytes); return true;
        case Conversion::drop_alpha:
            for (std::int64_t k = 0; k < count; ++k, to += 3, from += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
            return true;
        case Conversion::grey_alpha:
            for (std::int64_t k = 0; k < count; ++k, to += 4, from += 2) {
                to[0] = to[1] = to[2] = from[0];
                to[3] = from[1];
            }
            return true;
        case Conversion::grey_only:
            for (std::int64_t k = 0; k < count; ++k) to[k] = from[2 * k];
            return true;
        case Conversion::widen_16:
            for (std::int64_t k = 0; k < count; ++k, to += form.out_bytes) {
                std::uint8_t entry[4];
                entry_from_16(entry, tga_le16(from + 2 * k), form.alpha);
                std::memcpy(to, entry, form.out_bytes == 4 ? 4 : 3);
            }
            return true;
        case Conversion::table_8:
            return form.out_bytes == 4 ? look_up<1, 4>(to, from, count, table) : look_up<1, 3>(to, from, count, table);
        case Conversion::table_16:
            return form.out_bytes == 4 ? look_up<2, 4>(to, from, count, table) : look_up<2, 3>(to, from, count, table);
    }
    return false;
}

// `count` copies of the result pixel `pixel`, 16 pixels to a store while there
// are that many (the sizes fixed, so that the copies become plain stores).
template <int OUT_BYTES>
void fill_with(std::uint8_t* to, const std::uint8_t* pixel, std::int64_t count) {
    constexpr int BLOCK = 16 * OUT_BYTES;
    std::uint8_t block[BLOCK];
    for (int k = 0; k < BLOCK; k += OUT_BYTES) std::memcpy(block + k, pixel, OUT_BYTES);
    for (; count >= 16; count -= 16, to += BLOCK) std::memcpy(to, block, BLOCK);
    for (; count > 0; --count, to += OUT_BYTES) std::memcpy(to, pixel, OUT_BYTES);
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Three bytes a pixel repeat every 24 bytes: three 8-byte words make the block,
// and the last few pixels go out a word at a time.
template <>
void fill_with<3>(std::uint8_t* to, const std::uint8_t* pixel, std::int64_t count) {
    const std::uint64_t p = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
    const std::uint64_t words[3] = {p | p << 24 | p << 48, p >> 16 | p << 8 | p << 32 | p << 56,
                                    p >> 8 | p << 16 | p << 40};
    std::uint8_t block[48];
    std::memcpy(block, words, 24);
    std::memcpy(block + 24, words, 24);
    std::int64_t bytes = 3 * count;
    for (; bytes >= 48; bytes -= 48, to += 48) std::memcpy(to, block, 48);
    const std::uint8_t* from = block;
    for (; bytes >= 8; bytes -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
    for (std::int64_t k = 0; k < bytes; ++k) to[k] = from[k];
}
#endif

void fill_pixels(std::uint8_t* to, const std::uint8_t* pixel, int out_bytes, std::int64_t count) {
    switch (out_bytes) {
        case 1: std::memset(to, pixel[0], static_cast<std::size_t>(count)); return;
        case 3: fill_with<3>(to, pixel, count); return;
        default: fill_with<4>(to, pixel, count); return;
    }
}

// Reverses the order of the pixels of one row.
template <int OUT_BYTES>
void mirror_with(std::uint8_t* row, std::int64_t width) {
    std::uint8_t scratch[OUT_BYTES];
    for (std::int64_t left = 0, right = width - 1; left < right; ++left, --right) {
        std::uint8_t* a = row + left * OUT_BYTES;
        std::uint8_t* b = row + right * OUT_BYTES;
        std::memcpy(scratch, a, OUT_BYTES);
        std::memcpy(a, b, OUT_BYTES);
        std::memcpy(b, scratch, OUT_BYTES);
    }
}

void mirror_row(std::uint8_t* row, std::int64_t width, int out_bytes) {
    switch (out_bytes) {
        case 1: mirror_with<1>(row, width); return;
        case 3: mirror_with<3>(row, width); return;
        default: mirror_with<4>(row, width); return;
    }
}

// Where the decoding stands in the result.
struct Output {
    std::uint8_t* pixels;
    std::int64_t width, height, row_bytes;
    std::int64_t file_row;    // rows of the file done so far
    std::int64_t column;      // pixels of the current row done so far
    std::uint8_t* row;        // the current row's place in the result
    std::int64_t piece_rows;  // rows whose pages are faulted in together
    bool fresh;               // the buffer's pages are not there yet
    std::uint8_t* owned_end;  // the end of the buffer, TGA_PACKET_WRITE_BYTES of slack included
};

std::uint8_t* place_of_row(const Form& form, const Output& out, std::int64_t file_row) {
    const std::int64_t row = form.top_first ? out.height - 1 - file_row : file_row;
    return out.pixels + row * out.row_bytes;
}

// Faults in the pages of the next piece of rows just before they are written,
// while the zeroed pages are still in the cache (see tga_prefault).
void prefault_piece(const Form& form, const Output& out) {
    if (!out.fresh || out.file_row % out.piece_rows != 0) return;
    const std::int64_t rows = out.height - out.file_row < out.piece_rows ? out.height - out.file_row : out.piece_rows;
    const std::int64_t first = form.top_first ? out.height - out.file_row - rows : out.file_row;
    tga_prefault(out.pixels + first * out.row_bytes, rows * out.row_bytes);
}

void start_output(const Form& form, Output& out) {
    out.file_row = 0;
    out.column = 0;
    out.row = out.height > 0 ? place_of_row(form, out, 0) : out.pixels;
    out.piece_rows =
        out.row_bytes > 0 && TGA_READ_PIECE_BYTES / out.row_bytes > 0 ? TGA_READ_PIECE_BYTES / out.row_bytes : 1;
    out.fresh = tga_pages_fresh(out.pixels, out.row_bytes * out.height);
    if (out.height > 0) prefault_piece(form, out);
}

void finish_row(const Form& form, Output& out) {
    if (form.right_to_left) mirror_row(out.row, out.width, form.out_bytes);
    ++out.file_row;
    out.column = 0;
    if (out.file_row < out.height) {
        out.row = place_of_row(form, out, out.file_row);
        prefault_piece(form, out);
    }
}

// `count` pixels of the file, in file order, into the result. False when an index
// lies outside the colour map.
bool put_pixels(const Form& form, const Table& table, Output& out, const std::uint8_t* from, std::int64_t count) {
    while (count > 0) {
        const std::int64_t n = count < out.width - out.column ? count : out.width - out.column;
        if (!convert(form, table, out.row + out.column * form.out_bytes, from, n)) return false;
        from += n * form.in_bytes;
        count -= n;
        out.column += n;
        if (out.column == out.width) finish_row(form, out);
    }
    return true;
}

// `count` copies of one result pixel, in file order, into the result.
void put_run(const Form& form, Output& out, const std::uint8_t* pixel, std::int64_t count) {
    while (count > 0) {
        const std::int64_t n = count < out.width - out.column ? count : out.width - out.column;
        fill_pixels(out.row + out.column * form.out_bytes, pixel, form.out_bytes, n);
        count -= n;
        out.column += n;
        if (out.column == out.width) finish_row(form, out);
    }
}

// Whether runs of short packets take tga_short_packets: pixels the result keeps
// as they are but for red and blue.
bool short_packets_apply(const Form& form) {
    return form.run_length && (form.conversion == Conversion::copy || form.conversion == Conversion::swap);
}

// Decodes short packets as far as tga_short_packets takes them, and returns the
// pixels done. They may write past their pixels: into the rows still to come when
// these follow in memory (bottom row first), up to the buffer's slack; a file
// that stores its top row first has the rows already done there, so then only
// within the row. Bottom row first and left to right, the rows lie one after
// another as the file has them and need nothing done at their ends, so one call
// runs across them, up to the end of the piece whose pages are faulted in
// together; otherwise a call ends with its row.
std::int64_t put_short_packets(const Form& form, Input& in, Output& out) {
    std::uint8_t* to = out.row + out.column * form.out_bytes;
    const bool across_rows = !form.top_first && !form.right_to_left;
    std::int64_t span = out.width - out.column;
    if (across_rows) {
        const std::int64_t rows_left = out.height - out.file_row;
        const std::int64_t piece_left = out.piece_rows - out.file_row % out.piece_rows;
        span = (out.fresh && piece_left < rows_left ? piece_left : rows_left) * out.width - out.column;
    }
    const std::int64_t room = form.top_first ? span * form.out_bytes : out.owned_end - to;
    std::int64_t done = 0;
    in.begin += tga_short_packets(form.out_bytes, in.bytes + in.begin, in.end - in.begin, to, span, room, &done);
    if (!across_rows) {
        out.column += done;
        if (out.column == out.width) finish_row(form, out);
        return done;
    }
    const std::int64_t reached = out.column + done;
    out.column = reached % out.width;
    if (reached >= out.width) {
        out.file_row += reached / out.width;
        if (out.file_row < out.height) {
            out.row = place_of_row(form, out, out.file_row);
            prefault_piece(form, out);
        }
    }
    return done;
}

// Decodes every pixel of the file into out.pixels. A packet that runs past the
// last pixel is decoded up to it; the rest of the packet is never read.
int decode_pixels(const Form& form, const Table& table, Input& in, Output& out) {
    start_output(form, out);
    const auto in_bytes = static_cast<std::size_t>(form.in_bytes);
    const bool short_packets = short_packets_apply(form);
    for (std::int64_t left = out.width * out.height; left > 0;) {
        if (!form.run_length) {
            if (!fill(in, in_bytes)) return TGA_ERR_READ;
            const auto whole = static_cast<std::int64_t>((in.end - in.begin) / in_bytes);
            const std::int64_t count = whole < left ? whole : left;
            if (!put_pixels(form, table, out, in.bytes + in.begin, count)) return TGA_ERR_COLORMAP;
            in.begin += static_cast<std::size_t>(count) * in_bytes;
            left -= count;
            continue;
        }
        if (short_packets) {
            const std::int64_t done = put_short_packets(form, in, out);
            left -= done;
            if (done > 0) continue;
            // A long packet, one across the row's end, or the end of the input or
            // of the room to write: the packet goes the general way.
            if (left == 0) break;
        }
        if (!fill(in, 1)) return TGA_ERR_READ;
        const std::uint8_t packet = in.bytes[in.begin++];
        std::int64_t count = (packet & 0x7f) + 1;
        if (count > left) count = left;
        if (packet & 0x80) {
            if (!fill(in, in_bytes)) return TGA_ERR_READ;
            std::uint8_t pixel[4];
            if (!convert(form, table, pixel, in.bytes + in.begin, 1)) return TGA_ERR_COLORMAP;
            in.begin += in_bytes;
            put_run(form, out, pixel, count);
        } else {
            const std::size_t bytes = static_cast<std::size_t>(count) * in_bytes;
            if (!fill(in, bytes)) return TGA_ERR_READ;
            if (!put_pixels(form, table, out, in.bytes + in.begin, count)) return TGA_ERR_COLORMAP;
            in.begin += bytes;
        }
        left -= count;
    }
    return TGA_OK;
}

// Whether a TGA 2.0 extension area says that the alpha bytes hold nothing useful:
// its attributes type is 0 (no alpha), 1 (undefined, to be ignored) or 2
// (undefined, to be kept). A file without a footer, or whose footer points
// outside the file or before `data_end`, where the image data cannot have ended
// yet, has no say: there the "footer" is pixel bytes that happen to spell one (a
// picture written without a footer whose last pixels read so). Nor has a file
// that is not a regular file (a pipe cannot be read at its end). A file's footer is read with pread, which leaves
// the stream's position and buffer as they are: the pixels' large reads keep the
// offsets they would have.
bool extension_says_no_alpha(const Input& in, std::int64_t data_end) {
    std::uint8_t attributes = 0;
    const std::int64_t size = in.file_size;  // -1 for a pipe
    if (size < TGA_HEADER_SIZE + TGA_FOOTER_SIZE) return false;
    if (!in.file) {
        const TgaFooter footer = tga_parse_footer(in.bytes + size - TGA_FOOTER_SIZE, size);
        if (!footer.extension_fits || footer.extension_offset < data_end) return false;
        attributes = in.bytes[footer.extension_offset + TGA_EXT_ATTRIBUTES_TYPE_OFFSET];
        return attributes <= 2;
    }
    const int descriptor = fileno(in.file);
    std::uint8_t last[TGA_FOOTER_SIZE];
    if (pread(descriptor, last, sizeof last, static_cast<off_t>(size - TGA_FOOTER_SIZE)) != TGA_FOOTER_SIZE) {
        return false;
    }
    const TgaFooter footer = tga_parse_footer(last, size);
    if (!footer.extension_fits || footer.extension_offset < data_end) return false;
    if (pread(descriptor, &attributes, 1,
              static_cast<off_t>(footer.extension_offset) + TGA_EXT_ATTRIBUTES_TYPE_OFFSET) != 1) {
        return false;
    }
    return attributes <= 2;
}

// The form of the file and of its result, from the header; TGA_OK or the reason
// the file cannot be decoded.
int find_form(const TgaImage* image, const TgaFileHeader& header, Form* form) {
    const int type = image->image_type;
    const int base = type >= 9 ? type - 8 : type;
    const int bits = image->bits_per_pixel;
    const bool alpha_bits = (header.descriptor & TGA_DESCRIPTOR_ALPHA_BITS) != 0;
    form->run_length = type >= 9;
    form->top_first = (header.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0;
    form->right_to_left = (header.descriptor & TGA_DESCRIPTOR_RIGHT_TO_LEFT) != 0;
    form->in_bytes = (bits + 7) / 8;
    switch (base) {
        case 1:
            if (bits != 8 && bits != 16) return TGA_ERR_TYPE;
            if (header.colour_map_type != 1) return TGA_ERR_COLORMAP;
            switch (header.colour_map_entry_bits) {
                case 15: form->alpha = false; break;
                case 16: form->alpha = alpha_bits; break;
                case 24: form->alpha = false; break;
                case 32: form->alpha = true; break;
                default: return TGA_ERR_COLORMAP;
            }
            form->conversion = bits == 8 ? Conversion::table_8 : Conversion::table_16;
            form->out_bytes = form->alpha ? 4 : 3;
            return TGA_OK;
        case 2:
            if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return TGA_ERR_TYPE;
            form->alpha = bits == 32 || (bits == 16 && alpha_bits);
            form->out_bytes = form->alpha ? 4 : 3;
            if (bits >= 24) {
                form->conversion = Conversion::swap;
            } else {
                const std::int64_t pixels = static_cast<std::int64_t>(image->width) * image->height;
                form->conversion = pixels >= TABLE_16_PIXELS ? Conversion::table_16 : Conversion::widen_16;
            }
            return TGA_OK;
        case 3:
            if (bits != 8 && bits != 16) return TGA_ERR_TYPE;
            form->alpha = bits == 16;
            form->out_bytes = form->alpha ? 4 : 1;
            form->conversion = bits == 8 ? Conversion::copy : Conversion::grey_alpha;
            return TGA_OK;
        default: return TGA_ERR_TYPE;
    }
}

// The result loses the alpha that the file carries but declares useless.
void drop_alpha(const TgaImage* image, Form* form) {
    form->alpha = false;
    const int base = image->image_type >= 9 ? image->image_type - 8 : image->image_type;
    if (base == 3) {
        form->out_bytes = 1;
        form->conversion = Conversion::grey_only;
        return;
    }
    form->out_bytes = 3;
    if (form->conversion == Conversion::swap) form->conversion = Conversion::drop_alpha;
}

// Fills the table: from the colour map that `in` stands at, for a colour-mapped
// file (whose map the caller has checked), or with every 15- or 16-bit value.
// Returns the status.
int make_table(const TgaFileHeader& header, const Form& form, bool mapped, Input& in, Table* table) {
    table->first = mapped ? header.colour_map_first : 0;
    table->length = mapped ? header.colour_map_length : 65536;
    table->entries = static_cast<std::uint8_t*>(std::malloc(4 * static_cast<std::size_t>(table->length) + 4));
    if (!table->entries) return TGA_ERR_MEMORY;
    const auto entry_bytes = static_cast<std::size_t>((header.colour_map_entry_bits + 7) / 8);
    for (std::uint32_t e = 0; e < table->length; ++e) {
        std::uint8_t* entry = table->entries + 4 * static_cast<std::size_t>(e);
        if (!mapped) {
            entry_from_16(entry, e, form.alpha);
        } else if (fill(in, entry_bytes)) {
            entry_from_file(entry, in.bytes + in.begin, header.colour_map_entry_bits, form.alpha);
            in.begin += entry_bytes;
        } else {
            return TGA_ERR_READ;
        }
        if (form.out_bytes == 3) entry[3] = 0;  // see look_up
    }
    return TGA_OK;
}

// Gives the record its decoded pixels, and the type and depth of their form.
int hand_out(TgaImage* image, std::uint8_t* pixels, const Form& form) {
    image->pixels = pixels;
    image->image_type = static_cast<std::uint8_t>(form.out_bytes == 1 ? 3 : 2);
    image->bits_per_pixel = static_cast<std::uint8_t>(8 * form.out_bytes);
    return TGA_OK;
}

// The reader's path for bytes in memory: the rows copied to their places, red and
// blue exchanged on the way, a piece at a time, the pages of a fresh buffer
// faulted in just before (as tga_read_rows does for a file).
void copy_rows(std::uint8_t* pixels, const std::uint8_t* from, std::int64_t row_bytes, std::int64_t rows,
               int bytes_per_pixel, bool top_first) {
    if (row_bytes == 0) return;
    const std::int64_t piece_rows = TGA_READ_PIECE_BYTES / row_bytes > 0 ? TGA_READ_PIECE_BYTES / row_bytes : 1;
    const bool fresh = tga_pages_fresh(pixels, row_bytes * rows);
    auto copy = [=](std::uint8_t* to, const std::uint8_t* source, std::int64_t bytes) {
        if (bytes_per_pixel > 2) {
            tga_swap_red_blue(to, source, bytes, bytes_per_pixel);
        } else {
            tga_copy_bytes(to, source, bytes);  // no slow case at any distance between the two
        }
    };
    for (std::int64_t row = 0; row < rows;) {
        const std::int64_t count = rows - row < piece_rows ? rows - row : piece_rows;
        const std::int64_t first = top_first ? rows - row - count : row;  // in memory
        if (fresh) tga_prefault(pixels + first * row_bytes, count * row_bytes);
        if (!top_first) {
            copy(pixels + row * row_bytes, from + row * row_bytes, count * row_bytes);
        } else {
            for (std::int64_t k = row; k < row + count; ++k) {
                copy(pixels + (rows - 1 - k) * row_bytes, from + k * row_bytes, row_bytes);
            }
        }
        row += count;
    }
}

// The decoding that a file and bytes in memory share, from the parsed header on,
// with `in` just past the header and `left` bytes after the header (-1 when the
// input cannot tell: a pipe). Returns the status; sets image->pixels only on
// success, and then the result's type and depth.
int decode_input(const TgaFileHeader& header, TgaImage* image, Input& in, std::int64_t left) {
    const int type = image->image_type;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return TGA_ERR_TYPE;
    if (!header.complete) return TGA_ERR_READ;
    if (image->width < 0 || image->height < 0) return TGA_ERR_TYPE;
    Form form{};
    const int found = find_form(image, header, &form);
    if (found != TGA_OK) return found;
    const bool mapped = type == 1 || type == 9;
    const std::int64_t map_bytes = tga_colour_map_bytes(header);
    const std::int64_t pixel_count = static_cast<std::int64_t>(image->width) * image->height;
    if (form.alpha && extension_says_no_alpha(in, tga_least_data_end(header, form.in_bytes))) {
        drop_alpha(image, &form);
    }
    const std::int64_t size = pixel_count * form.out_bytes;
    const std::int64_t data_left = left - header.id_length - map_bytes;

    // The reader's path: the file's bytes are the result's but for red and blue.
    if (!form.run_length && !form.right_to_left &&
        (form.conversion == Conversion::copy || form.conversion == Conversion::swap)) {
        if (in.file && !tga_skip_bytes(in.file, header.id_length + map_bytes)) return TGA_ERR_READ;
        if ((left >= 0 || !in.file) && size > data_left) return TGA_ERR_READ;
        std::uint8_t* pixels = tga_alloc_pixels(size);
        if (!pixels) return TGA_ERR_MEMORY;
        const std::int64_t row_bytes = image->width * static_cast<std::int64_t>(form.out_bytes);
        if (!in.file) {
            copy_rows(pixels, in.bytes + in.begin + header.id_length + map_bytes, row_bytes, image->height,
                      form.out_bytes, form.top_first);
        } else if (!tga_read_rows(in.file, pixels, row_bytes, image->height, form.out_bytes, form.top_first)) {
            std::free(pixels);  // partly filled: never handed out
            return TGA_ERR_READ;
        }
        return hand_out(image, pixels, form);
    }

    // Before reserving anything, the input must be able to hold the picture: every
    // pixel uncompressed, or at most 128 pixels in a packet of a count byte and a
    // pixel.
    if (left >= 0) {
        const std::int64_t most = form.run_length ? data_left / (1 + form.in_bytes) * 128 : data_left / form.in_bytes;
        if (pixel_count > most) return TGA_ERR_READ;
    }
    if (in.file) {
        // A small file needs no more than its own size, and a page for the offset and
        // one for the largest packet (513 bytes).
        const auto page = static_cast<std::int64_t>(PAGE_BYTES);
        const std::int64_t small = (left + 3 * page - 1) / page * page;
        in.capacity =
            left >= 0 && small < static_cast<std::int64_t>(INPUT_BYTES) ? static_cast<std::size_t>(small) : INPUT_BYTES;
        in.buffer = static_cast<std::uint8_t*>(std::aligned_alloc(PAGE_BYTES, in.capacity));
        if (!in.buffer) return TGA_ERR_MEMORY;
        in.bytes = in.buffer;
        in.position = TGA_HEADER_SIZE;  // only the header has been read from the stream
    }
    Table table{nullptr, 0, 0};
    std::uint8_t* pixels = nullptr;
    int status = TGA_OK;
    if (!skip(in, header.id_length)) status = TGA_ERR_READ;
    if (status == TGA_OK && (form.conversion == Conversion::table_8 || form.conversion == Conversion::table_16)) {
        status = make_table(header, form, mapped, in, &table);
    }
    // A true-colour file may carry a colour map too: not needed.
    if (status == TGA_OK && !mapped && !skip(in, map_bytes)) status = TGA_ERR_READ;
    // Short packets may write a block past the last pixel: the buffer owns it.
    const std::int64_t slack = short_packets_apply(form) ? TGA_PACKET_WRITE_BYTES : 0;
    if (status == TGA_OK) {
        pixels = tga_alloc_pixels(size + slack);
        if (!pixels) status = TGA_ERR_MEMORY;
    }
    if (status == TGA_OK) {
        Output out{};
        out.pixels = pixels;
        out.width = image->width;
        out.height = image->height;
        out.row_bytes = out.width * form.out_bytes;
        out.owned_end = pixels + size + slack;
        status = decode_pixels(form, table, in, out);
    }
    std::free(table.entries);
    std::free(in.buffer);
    if (status != TGA_OK) {
        std::free(pixels);  // partly filled: never handed out
        return status;
    }
    return hand_out(image, pixels, form);
}

int decode_memory(const std::uint8_t* data, std::size_t size, TgaImage* image, TgaRefusal* refusal) {
    const TgaFileHeader header = tga_parse_header(data, size);
    tga_header_to_record(header, image);
    refusal->header = header;
    refusal->input_size = static_cast<std::int64_t>(size);
    Input in = memory_input(data, size);
    return decode_input(header, image, in, static_cast<std::int64_t>(in.end - in.begin));
}

int decode_small_file(int descriptor, std::int64_t size, TgaImage* image, TgaRefusal* refusal) {
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
    if (!bytes) return TGA_ERR_MEMORY;
    std::int64_t got = 0;
    while (got < size) {
        const ssize_t n = read(descriptor, bytes + got, static_cast<std::size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            refusal->error = errno;
            std::free(bytes);
            return TGA_ERR_READ;
        }
        if (n == 0) break;  // shorter than it was a moment ago: what is there counts
        got += n;
    }
    const int status = decode_memory(bytes, static_cast<std::size_t>(got), image, refusal);
    std::free(bytes);
    return status;
}

// Everything after opening a larger file, or one that is not a regular file
// (`file_size` -1): the stream stands at the file's start, and what the kernel
// said of the file at opening holds, so it is not asked again.
int decode_stream(std::FILE* file, std::int64_t file_size, TgaImage* image, TgaRefusal* refusal) {
    const TgaFileHeader header = tga_read_file_header(file, image);
    refusal->header = header;
    refusal->input_size = file_size;
    if (std::ferror(file)) {
        refusal->error = errno;
        return TGA_ERR_READ;
    }
    Input in{};
    in.file = file;
    in.file_size = file_size;
    return decode_input(header, image, in, file_size >= 0 ? file_size - TGA_HEADER_SIZE : -1);
}

}  // namespace

TgaImage* tga_decode(const char* path) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    const int descriptor = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    TgaRefusal refusal{};
    if (descriptor < 0) {
        image->status = TGA_ERR_OPEN;
        refusal.error = path ? errno : 0;
        tga_explain(image, refusal);
        return image;
    }
    struct stat info;
    const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    const std::int64_t file_size = regular ? static_cast<std::int64_t>(info.st_size) : -1;
    if (regular && file_size <= tga_whole_file_limit) {
        image->status = decode_small_file(descriptor, file_size, image, &refusal);
        close(descriptor);
        tga_explain(image, refusal);
        return image;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        refusal.error = errno;
        close(descriptor);
        image->status = TGA_ERR_OPEN;
        tga_explain(image, refusal);
        return image;
    }
    // As tga_read_file sets it up for tga_load: 4 KiB on a cache line.
    alignas(64) char stream_buffer[4096];
    std::setvbuf(file, stream_buffer, _IOFBF, sizeof stream_buffer);
    image->status = decode_stream(file, file_size, image, &refusal);
    std::fclose(file);
    tga_explain(image, refusal);
    return image;
}

TgaImage* tga_decode_memory(const void* data, size_t size) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    TgaRefusal refusal{};
    refusal.memory = true;
    if (!data) {
        image->status = TGA_ERR_OPEN;
        tga_explain(image, refusal);
        return image;
    }
    image->status = decode_memory(static_cast<const std::uint8_t*>(data), size, image, &refusal);
    tga_explain(image, refusal);
    return image;
}
