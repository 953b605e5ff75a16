// Small fixtures for the image tests: TGA bytes built by hand, a scratch
// directory, and a picture that shows flips and channel swaps.

#ifndef TEXTUREN_TESTS_TGA_FIXTURE_H
#define TEXTUREN_TESTS_TGA_FIXTURE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Every header field, named; the defaults describe a plain 24-bit file.
struct TgaHeader {
    std::uint8_t id_length = 0;
    std::uint8_t colour_map_type = 0;
    std::uint8_t image_type = 2;
    std::uint16_t colour_map_first = 0;
    std::uint16_t colour_map_length = 0;
    std::uint8_t colour_map_bits = 0;
    std::uint16_t x_origin = 0;
    std::uint16_t y_origin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bits = 24;
    std::uint8_t descriptor = 0;
};

// A header of the given type, size and depth, every other field zero.
inline TgaHeader header(std::uint8_t type, int width, int height, std::uint8_t bits) {
    TgaHeader h;
    h.image_type = type;
    h.width = static_cast<std::uint16_t>(width);
    h.height = static_cast<std::uint16_t>(height);
    h.bits = bits;
    return h;
}

inline void put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The header's 18 bytes followed by `rest` (ID field, colour map, pixels...).
inline Bytes tga_bytes(const TgaHeader& h, const Bytes& rest = {}) {
    Bytes out;
    out.push_back(h.id_length);
    out.push_back(h.colour_map_type);
    out.push_back(h.image_type);
    put16(out, h.colour_map_first);
    put16(out, h.colour_map_length);
    out.push_back(h.colour_map_bits);
    put16(out, h.x_origin);
    put16(out, h.y_origin);
    put16(out, h.width);
    put16(out, h.height);
    out.push_back(h.bits);
    out.push_back(h.descriptor);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh directory under the system's temporary directory, for one test.
inline std::string scratch_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/texturen-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char* made = mkdtemp(name.data());
    return made ? std::string(made) : std::string();
}

// A malloc'd copy, for operations that take over their buffer.
inline std::uint8_t* malloc_copy(const Bytes& bytes) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// A red "F" on blue, 5 wide and 7 high: odd, not square, and different under every
// flip, mirror and channel swap. Rows bottom first, as in memory. With 4 bytes per
// pixel the fourth byte counts up, so that it shows if it moves.
inline Bytes f_picture(int bytes_per_pixel) {
    static const char* const rows_top_first[7] = {
        "FFFF.", "F....", "F....", "FFF..", "F....", "F....", "F....",
    };
    Bytes out;
    int index = 0;
    for (int row = 6; row >= 0; --row) {
        for (int column = 0; column < 5; ++column, ++index) {
            const bool ink = rows_top_first[row][column] == 'F';
            const std::uint8_t r = ink ? 220 : 10, g = ink ? 30 : 40, b = ink ? 20 : 200;
            if (bytes_per_pixel == 1) {
                out.push_back(ink ? 200 : 50);
                continue;
            }
            out.push_back(r);
            out.push_back(g);
            out.push_back(b);
            if (bytes_per_pixel == 4) out.push_back(static_cast<std::uint8_t>(100 + index));
        }
    }
    return out;
}
constexpr int F_WIDTH = 5;
constexpr int F_HEIGHT = 7;

// Memory order (R, G, B) to file order (B, G, R), for pixels of 3 or 4 bytes.
inline Bytes swapped(Bytes pixels, int bytes_per_pixel) {
    if (bytes_per_pixel >= 3)
        for (std::size_t i = 0; i + 2 < pixels.size(); i += static_cast<std::size_t>(bytes_per_pixel))
            std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// Rows in the opposite order.
inline Bytes rows_reversed(const Bytes& pixels, int row_bytes) {
    Bytes out;
    for (std::size_t row = pixels.size() / static_cast<std::size_t>(row_bytes); row-- > 0;)
        out.insert(out.end(), pixels.begin() + static_cast<long>(row * row_bytes),
                   pixels.begin() + static_cast<long>((row + 1) * row_bytes));
    return out;
}

// Run-length packets of `pixels` (file order, `bytes_per_pixel` each): a run of
// equal pixels becomes one repeat packet, anything else raw packets, at most 128
// pixels a packet; packets run on across the ends of rows, as most writers let them.
inline Bytes rle_packets(const Bytes& pixels, int bytes_per_pixel) {
    const auto size = static_cast<std::size_t>(bytes_per_pixel);
    const std::size_t count = pixels.size() / size;
    const auto same = [&](std::size_t a, std::size_t b) {
        return std::memcmp(pixels.data() + a * size, pixels.data() + b * size, size) == 0;
    };
    const auto append = [&](Bytes& out, std::size_t first, std::size_t n) {
        out.insert(out.end(), pixels.begin() + static_cast<long>(first * size),
                   pixels.begin() + static_cast<long>((first + n) * size));
    };
    Bytes out;
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run > 1) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            append(out, i, 1);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        while (i + raw < count && raw < 128 && (i + raw + 1 >= count || !same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        append(out, i, raw);
        i += raw;
    }
    return out;
}

// A 5-bit channel widened to 8 bits, as the decoder, stb_image and Pillow widen it.
inline std::uint8_t widen5(unsigned v) { return static_cast<std::uint8_t>(v * 255 / 31); }

// Bytes that look like nothing: any byte out of place shows.
inline Bytes noise(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    for (std::uint8_t& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

#endif
