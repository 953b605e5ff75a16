// tga_bench: the image module against what the machine allows and against stb, in
// one run.
//
// Makes its own pictures (8192 x 8192 at 8, 24 and 32 bits, 256 x 256 at 24) and
// their files on tmpfs, where reads come from the page cache and writes meet no
// disk; for the decoder also two files that tga_load refuses, 8192 x 8192: a
// run-length encoded 24-bit picture like a photo (half long runs, half noise) and
// a colour-mapped one (8-bit indices into 256 24-bit entries). Then, round after
// round, it runs every case once (small pictures several times), so that a slow
// spell of the machine touches all cases alike, and prints the median of each case
// and the ratios the module is held to. The peer, stbi_load, reads the same files.
//
// The limits are the plainest programs that move the same bytes: the header and one
// fread of the pixels, into a buffer already touched and into a new one (whose page
// faults dominate a large load); one memcpy; one fwrite of the whole file from a
// buffer that sits at the file's page offsets. Freeing a loaded picture is not
// timed. tga_write is timed with the release of the buffer it takes over, which
// comes from the module's allocator as after a tga_load (and, for comparison, from
// plain malloc, whose 4 KiB pages take longer to release); tga_to_grey likewise.
//
//     tga_bench [--rounds N] [--only TEXT[,TEXT...]]
//
// --only keeps the cases whose "group: name" ("8192x8192 24-bit: tga_load")
// contains one of the pieces of text.

#include "bench_report.h"
#include "record/pixels.h"
#include "simd/dispatch.h"
#include "testing/switches.h"
#include "texturen/tga.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::string label;  // "8192x8192 24-bit"
    int width, height, bits;
    std::int64_t pixel_bytes;
    std::uint8_t* pixels;      // memory order: R, G, B (then A), bottom row first
    std::uint8_t* file_bytes;  // the whole file, header first, on a page boundary
    std::int64_t file_size;
    std::string path;      // its file on tmpfs
    std::string out_path;  // where the writing cases write
};

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "tga_bench: %s: %s\n", what, detail.c_str());
    std::exit(1);
}

std::uint8_t* checked_malloc(std::int64_t size) {
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (!buffer) fail("out of memory", std::to_string(size) + " bytes");
    return buffer;
}

// A buffer as the module hands them out, from tga_load for example.
std::uint8_t* module_buffer(std::int64_t size) {
    std::uint8_t* buffer = tga_alloc_pixels(size);
    if (!buffer) fail("out of memory", std::to_string(size) + " bytes");
    return buffer;
}

std::uint8_t* copy_of(const std::uint8_t* bytes, std::int64_t size, bool from_module) {
    std::uint8_t* copy = from_module ? module_buffer(size) : checked_malloc(size);
    std::memcpy(copy, bytes, static_cast<std::size_t>(size));
    return copy;
}

// Every byte different from its neighbours, so that no swap or flip goes unseen
// by the checks below, and cheap to make.
Picture make_picture(const std::string& dir, int width, int height, int bits) {
    Picture p;
    p.label = std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(bits) + "-bit";
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.pixel_bytes = static_cast<std::int64_t>(width) * height * (bits / 8);
    p.pixels = checked_malloc(p.pixel_bytes);
    for (std::int64_t i = 0; i < p.pixel_bytes; ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4093);
    const std::string name = std::to_string(width) + "_" + std::to_string(bits);
    p.path = dir + "/in_" + name + ".tga";
    p.out_path = dir + "/out_" + name + ".tga";
    if (tga_write(p.path.c_str(), static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                  static_cast<std::uint8_t>(bits), copy_of(p.pixels, p.pixel_bytes, false)) != TGA_OK) {
        fail("cannot write", p.path);
    }
    p.file_size = 18 + p.pixel_bytes;
    void* file_bytes = nullptr;
    if (posix_memalign(&file_bytes, 4096, static_cast<std::size_t>(p.file_size)) != 0) fail("out of memory", p.label);
    p.file_bytes = static_cast<std::uint8_t*>(file_bytes);
    std::FILE* file = std::fopen(p.path.c_str(), "rb");
    if (!file || std::fread(p.file_bytes, 1, static_cast<std::size_t>(p.file_size), file) !=
                     static_cast<std::size_t>(p.file_size)) {
        fail("cannot read back", p.path);
    }
    std::fclose(file);
    return p;
}

// Run-length packets of one row as the usual encoders make them: runs of two or
// more equal pixels, the rest raw, at most 128 pixels a packet, appended to `out`.
// (Rows apart, as TGA 2.0 asks, so that Pillow, which refuses a packet across a
// row's end, reads the file too.)
void run_length_packets(std::vector<std::uint8_t>& out, const std::uint8_t* pixels, std::int64_t count, int bytes) {
    auto same = [&](std::int64_t a, std::int64_t b) {
        return std::memcmp(pixels + a * bytes, pixels + b * bytes, static_cast<std::size_t>(bytes)) == 0;
    };
    for (std::int64_t i = 0; i < count;) {
        std::int64_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixels + i * bytes, pixels + (i + 1) * bytes);
            i += run;
            continue;
        }
        std::int64_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        out.insert(out.end(), pixels + i * bytes, pixels + (i + raw) * bytes);
        i += raw;
    }
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& header,
                 const std::vector<std::uint8_t>& rest) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
        std::fwrite(rest.data(), 1, rest.size(), file) != rest.size() || std::fclose(file) != 0) {
        fail("cannot write", path);
    }
}

std::vector<std::uint8_t> tga_header(int type, int map_length, int map_bits, int width, int height, int bits) {
    const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xff); };
    const auto hi = [](int v) { return static_cast<std::uint8_t>(v >> 8); };
    return {0,
            static_cast<std::uint8_t>(map_length > 0),
            static_cast<std::uint8_t>(type),
            0,
            0,
            lo(map_length),
            hi(map_length),
            static_cast<std::uint8_t>(map_bits),
            0,
            0,
            0,
            0,
            lo(width),
            hi(width),
            lo(height),
            hi(height),
            static_cast<std::uint8_t>(bits),
            0};
}

// A picture for the decoder alone, 24-bit R, G, B once decoded: run-length encoded
// like a photo, in stretches of 64 to 1087 pixels that take turns being one colour
// and noise; or colour-mapped, every byte of the file an index. No file bytes of
// its own for the limits: tga_load refuses both.
Picture make_decoder_picture(const std::string& dir, int width, int height, bool run_length) {
    Picture p;
    p.label = std::to_string(width) + "x" + std::to_string(height) + (run_length ? " RLE 24-bit" : " mapped 8-bit");
    p.width = width;
    p.height = height;
    p.bits = 24;
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    p.pixel_bytes = count * 3;
    p.pixels = checked_malloc(p.pixel_bytes);
    p.file_bytes = nullptr;
    const std::string name = run_length ? "rle" : "mapped";
    p.path = dir + "/in_" + std::to_string(width) + "_" + name + ".tga";
    p.out_path = dir + "/out_" + std::to_string(width) + "_" + name + ".tga";
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    if (run_length) {
        bool solid = true;
        for (std::int64_t i = 0; i < count;) {
            const std::int64_t stretch = std::min<std::int64_t>(64 + (next() >> 22), count - i);
            const std::uint32_t colour = next();
            for (std::int64_t k = i; k < i + stretch; ++k) {
                const std::uint32_t v = solid ? colour : next();
                p.pixels[3 * k] = static_cast<std::uint8_t>(v >> 8);
                p.pixels[3 * k + 1] = static_cast<std::uint8_t>(v >> 16);
                p.pixels[3 * k + 2] = static_cast<std::uint8_t>(v >> 24);
            }
            i += stretch;
            solid = !solid;
        }
        std::vector<std::uint8_t> file_order(p.pixels, p.pixels + p.pixel_bytes);
        for (std::int64_t k = 0; k < count; ++k) std::swap(file_order[3 * k], file_order[3 * k + 2]);
        std::vector<std::uint8_t> packets;
        for (int row = 0; row < height; ++row) {
            run_length_packets(packets, file_order.data() + static_cast<std::int64_t>(row) * width * 3, width, 3);
        }
        write_bytes(p.path, tga_header(10, 0, 0, width, height, 24), packets);
        p.file_size = 18 + static_cast<std::int64_t>(packets.size());
    } else {
        std::vector<std::uint8_t> rest(3 * 256 + static_cast<std::size_t>(count));
        for (int e = 0; e < 256; ++e) {  // B, G, R
            rest[3 * e] = static_cast<std::uint8_t>(e * 5);
            rest[3 * e + 1] = static_cast<std::uint8_t>(255 - e);
            rest[3 * e + 2] = static_cast<std::uint8_t>(e * 3 + 7);
        }
        for (std::int64_t k = 0; k < count; ++k) {
            const auto index = static_cast<std::uint8_t>(k * 7 + k / 4093);
            rest[3 * 256 + static_cast<std::size_t>(k)] = index;
            p.pixels[3 * k] = rest[3 * index + 2];
            p.pixels[3 * k + 1] = rest[3 * index + 1];
            p.pixels[3 * k + 2] = rest[3 * index];
        }
        write_bytes(p.path, tga_header(1, 256, 24, width, height, 8), rest);
        p.file_size = 18 + static_cast<std::int64_t>(rest.size());
    }
    return p;
}

// A picture as icons, interface graphics and screenshots give them, run-length
// encoded in packets of 1 to 16 pixels, about half of them runs (each row on its
// own, as the usual encoders keep them), at 8 bits grey or 24 or 32 bits colour;
// and the same picture uncompressed. Both with their file bytes in memory, for
// tga_decode_memory.
std::vector<Picture> make_short_packet_pictures(const std::string& dir, int width, int height, int bits) {
    const int bytes = bits / 8;
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    Picture p;
    p.label = std::to_string(width) + "x" + std::to_string(height) + " short packets " + std::to_string(bits) + "-bit";
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.pixel_bytes = count * bytes;
    p.pixels = checked_malloc(p.pixel_bytes);
    p.file_bytes = nullptr;
    const std::string name = std::to_string(width) + "_short_" + std::to_string(bits);
    p.path = dir + "/in_" + name + ".tga";
    p.out_path = dir + "/out_" + name + ".tga";
    std::uint32_t seed = 271828u + static_cast<std::uint32_t>(bits);
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<std::uint8_t> packets, file_order(static_cast<std::size_t>(p.pixel_bytes));
    for (std::int64_t i = 0; i < count;) {
        const std::int64_t row_left = width - i % width;
        const std::int64_t length = std::min<std::int64_t>(1 + (next() >> 28), row_left);
        const bool run = (next() >> 31) != 0;
        packets.push_back(static_cast<std::uint8_t>((run ? 0x80 : 0) | (length - 1)));
        std::uint32_t v = next();
        for (std::int64_t k = i; k < i + length; ++k) {
            if (!run || k == i) {
                for (int b = 0; b < bytes; ++b) packets.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
            }
            for (int b = 0; b < bytes; ++b) {
                file_order[static_cast<std::size_t>(k * bytes + b)] = static_cast<std::uint8_t>(v >> (8 * b));
            }
            if (!run) v = next();
        }
        i += length;
    }
    std::memcpy(p.pixels, file_order.data(), file_order.size());
    if (bytes >= 3) {
        for (std::int64_t k = 0; k < count; ++k) std::swap(p.pixels[k * bytes], p.pixels[k * bytes + 2]);
    }
    const int type = bits == 8 ? 3 : 2;
    write_bytes(p.path, tga_header(type + 8, 0, 0, width, height, bits), packets);
    p.file_size = 18 + static_cast<std::int64_t>(packets.size());

    Picture q = p;
    q.label = p.label + ", uncompressed";
    q.pixels = checked_malloc(p.pixel_bytes);
    std::memcpy(q.pixels, p.pixels, static_cast<std::size_t>(p.pixel_bytes));
    q.path = dir + "/in_" + name + "_plain.tga";
    q.out_path = dir + "/out_" + name + "_plain.tga";
    write_bytes(q.path, tga_header(type, 0, 0, width, height, bits), file_order);
    q.file_size = 18 + p.pixel_bytes;
    return {p, q};
}

// The whole file in memory, on a page boundary.
void load_file_bytes(Picture& p) {
    void* file_bytes = nullptr;
    if (posix_memalign(&file_bytes, 4096, static_cast<std::size_t>(p.file_size)) != 0) fail("out of memory", p.label);
    p.file_bytes = static_cast<std::uint8_t*>(file_bytes);
    std::FILE* file = std::fopen(p.path.c_str(), "rb");
    if (!file || std::fread(p.file_bytes, 1, static_cast<std::size_t>(p.file_size), file) !=
                     static_cast<std::size_t>(p.file_size)) {
        fail("cannot read back", p.path);
    }
    std::fclose(file);
}

// The limits' reads: the header, then the pixels in one fread.
void fread_file(const Picture& p, std::uint8_t* into) {
    std::FILE* file = std::fopen(p.path.c_str(), "rb");
    std::uint8_t header[18];
    if (!file || std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::fread(into, 1, static_cast<std::size_t>(p.pixel_bytes), file) != static_cast<std::size_t>(p.pixel_bytes)) {
        fail("fread failed", p.path);
    }
    std::fclose(file);
}

void check_loaded(const Picture& p, const std::uint8_t* pixels, const char* who) {
    if (!pixels || std::memcmp(pixels, p.pixels, static_cast<std::size_t>(p.pixel_bytes)) != 0) {
        fail("wrong pixels", std::string(who) + " " + p.label);
    }
}

// stb keeps the picture top row first: compare its first row with our last.
void check_stb_loaded(const Picture& p, const std::uint8_t* pixels) {
    const std::int64_t row = p.pixel_bytes / p.height;
    if (!pixels || std::memcmp(pixels, p.pixels + p.pixel_bytes - row, static_cast<std::size_t>(row)) != 0) {
        fail("wrong pixels", "stbi_load " + p.label);
    }
}

TgaImage* image_of(const Picture& p) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) fail("out of memory", "record");
    image->image_type = 2;
    image->bits_per_pixel = static_cast<std::uint8_t>(p.bits);
    image->width = static_cast<std::int16_t>(p.width);
    image->height = static_cast<std::int16_t>(p.height);
    image->pixels = copy_of(p.pixels, p.pixel_bytes, true);
    return image;
}

double grey_seconds(const Picture& p, bool plain) {
    TgaImage* image = image_of(p);
    tga_force_plain_loops(plain);
    const double start = bench_now();
    tga_to_grey(image);
    const double seconds = bench_now() - start;
    tga_force_plain_loops(false);
    if (image->bits_per_pixel != 8) fail("tga_to_grey did nothing", p.label);
    tga_free(image);
    return seconds;
}

// The yardstick for tga_to_grey: the formula written the straightforward way, two
// products, two sums and a truncation per pixel, into the front of the same buffer
// as the module converts in place. Not the module's own fallback, which is faster
// than this (it looks its products up).
double grey_formula_seconds(const Picture& p) {
    TgaImage* image = image_of(p);
    const double start = bench_now();
    const std::int64_t count = static_cast<std::int64_t>(p.width) * p.height;
    const int step = p.bits / 8;
    std::uint8_t* pixels = image->pixels;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* rgb = pixels + i * step;
        pixels[i] = static_cast<std::uint8_t>((0.30 * rgb[0] + 0.59 * rgb[1]) + 0.11 * rgb[2]);
    }
    const double seconds = bench_now() - start;
    tga_free(image);
    return seconds;
}

double decode_seconds(const Picture& p) {
    const double start = bench_now();
    TgaImage* image = tga_decode(p.path.c_str());
    const double seconds = bench_now() - start;
    if (!image || image->status != TGA_OK) fail("tga_decode failed", p.path);
    check_loaded(p, image->pixels, "tga_decode");
    tga_free(image);
    return seconds;
}

double stb_seconds(const Picture& p) {
    int width = 0, height = 0, channels = 0;
    const double start = bench_now();
    stbi_uc* loaded = stbi_load(p.path.c_str(), &width, &height, &channels, 0);
    const double seconds = bench_now() - start;
    check_stb_loaded(p, loaded);
    stbi_image_free(loaded);
    return seconds;
}

double decode_memory_seconds(const Picture& p) {
    const double start = bench_now();
    TgaImage* image = tga_decode_memory(p.file_bytes, static_cast<std::size_t>(p.file_size));
    const double seconds = bench_now() - start;
    if (!image || image->status != TGA_OK) fail("tga_decode_memory failed", p.label);
    check_loaded(p, image->pixels, "tga_decode_memory");
    tga_free(image);
    return seconds;
}

// What a program does that reads a file into memory: open it, read all its bytes
// into a new buffer, close it. (Its size is known here; the buffer's release is
// not timed, as a decoded picture's is not.)
double read_all_seconds(const Picture& p) {
    const double start = bench_now();
    std::FILE* file = std::fopen(p.path.c_str(), "rb");
    std::uint8_t* buffer = checked_malloc(p.file_size);
    if (!file ||
        std::fread(buffer, 1, static_cast<std::size_t>(p.file_size), file) != static_cast<std::size_t>(p.file_size)) {
        fail("fread failed", p.path);
    }
    std::fclose(file);
    const double seconds = bench_now() - start;
    std::free(buffer);
    return seconds;
}

// A memcpy of the whole file into a new buffer.
double memcpy_new_seconds(const Picture& p) {
    const double start = bench_now();
    std::uint8_t* buffer = checked_malloc(p.file_size);
    std::memcpy(buffer, p.file_bytes, static_cast<std::size_t>(p.file_size));
    // The copy is used: the compiler may not drop it as a store into memory freed unread.
    asm volatile("" : : "r"(buffer) : "memory");
    const double seconds = bench_now() - start;
    std::free(buffer);
    return seconds;
}

// The least a decoder of run-length packets does: finding each packet from the
// count byte of the one before, nothing written. One load after another, each
// waiting for the last, with the shortest step the sizes allow (B fixed, no
// branch on the packet's kind).
template <int B>
std::int64_t walk_packets(const std::uint8_t* at, const std::uint8_t* end) {
    std::int64_t packets = 0;
    while (at < end) {
        const std::int64_t packet = static_cast<std::int8_t>(*at);  // NOLINT(bugprone-signed-char-misuse)
        at += (1 + B) + B * (packet > 0 ? packet : 0);
        ++packets;
    }
    return packets;
}

double packet_walk_seconds(const Picture& p) {
    const std::uint8_t* const start_at = p.file_bytes + 18;
    const std::uint8_t* const end = p.file_bytes + p.file_size;
    const double start = bench_now();
    std::int64_t packets = p.bits == 8    ? walk_packets<1>(start_at, end)
                           : p.bits == 24 ? walk_packets<3>(start_at, end)
                                          : walk_packets<4>(start_at, end);
    asm volatile("" : : "r"(packets) : "memory");
    return bench_now() - start;
}

const char* const PACKET_WALK = "limit: the walk from packet to packet";

void add_packet_walk_case(std::vector<BenchCase>& cases, const Picture& p, int repeat) {
    const Picture* q = &p;
    cases.push_back(BenchCase{p.label,
                              PACKET_WALK,
                              static_cast<double>(p.file_size),
                              "GB/s",
                              repeat,
                              [q] { return packet_walk_seconds(*q); },
                              {}});
}

int repeats_for(const Picture& p) { return p.pixel_bytes >= (1 << 20) ? 1 : p.pixel_bytes >= (64 << 10) ? 64 : 256; }

// A small file as a game loads them by the thousand: the decode against reading
// the file's bytes.
void add_small_file_cases(std::vector<BenchCase>& cases, const Picture& p) {
    const Picture* q = &p;
    const double bytes = static_cast<double>(p.pixel_bytes);
    const int repeat = repeats_for(p);
    cases.push_back(BenchCase{p.label, "tga_decode", bytes, "GB/s", repeat, [q] { return decode_seconds(*q); }, {}});
    cases.push_back(BenchCase{p.label,
                              "limit: open, read all, close",
                              static_cast<double>(p.file_size),
                              "GB/s",
                              repeat,
                              [q] { return read_all_seconds(*q); },
                              {}});
    if (p.label.find("short packets") != std::string::npos) add_packet_walk_case(cases, p, repeat);
}

// The short-packet pictures: decoded from the file, run-length encoded and
// uncompressed, from memory, and by the peer.
void add_short_packet_cases(std::vector<BenchCase>& cases, const Picture& p, const Picture& plain) {
    const Picture* q = &p;
    const Picture* u = &plain;
    const double bytes = static_cast<double>(p.pixel_bytes);
    const int repeat = repeats_for(p);
    cases.push_back(BenchCase{p.label, "tga_decode", bytes, "GB/s", repeat, [q] { return decode_seconds(*q); }, {}});
    cases.push_back(
        BenchCase{plain.label, "tga_decode", bytes, "GB/s", repeat, [u] { return decode_seconds(*u); }, {}});
    cases.push_back(
        BenchCase{p.label, "tga_decode_memory", bytes, "GB/s", repeat, [q] { return decode_memory_seconds(*q); }, {}});
    cases.push_back(BenchCase{p.label,
                              "limit: memcpy into a new buffer",
                              static_cast<double>(p.file_size),
                              "GB/s",
                              repeat,
                              [q] { return memcpy_new_seconds(*q); },
                              {}});
    cases.push_back(BenchCase{p.label, "peer: stbi_load", bytes, "GB/s", repeat, [q] { return stb_seconds(*q); }, {}});
    add_packet_walk_case(cases, p, repeat);
}

// The cases for a picture that only the decoder reads.
void add_decoder_cases(std::vector<BenchCase>& cases, const Picture& p) {
    const Picture* q = &p;
    const double bytes = static_cast<double>(p.pixel_bytes);
    cases.push_back(BenchCase{p.label, "tga_decode", bytes, "GB/s", 1, [q] { return decode_seconds(*q); }, {}});
    cases.push_back(BenchCase{p.label, "peer: stbi_load", bytes, "GB/s", 1, [q] { return stb_seconds(*q); }, {}});
}

constexpr int COLD_PAUSE_SECONDS = 3;

// The cases for one picture, in the order they run in each round.
void add_cases(std::vector<BenchCase>& cases, const Picture& p, std::uint8_t* touched, std::uint8_t* copy_target) {
    const double bytes = static_cast<double>(p.pixel_bytes);
    const double pixels = static_cast<double>(p.width) * p.height;
    // Small pictures take a few dozen microseconds: many samples per round.
    const bool large = p.pixel_bytes >= (1 << 20);
    const Picture* q = &p;
    auto add = [&](const std::string& name, double units, const char* unit, std::function<double()> run) {
        cases.push_back(BenchCase{p.label, name, units, unit, large ? 1 : 64, std::move(run), {}});
    };

    add("limit: header + fread, touched buffer", bytes, "GB/s", [q, touched] {
        const double start = bench_now();
        fread_file(*q, touched);
        return bench_now() - start;
    });
    add("limit: header + fread, new buffer", bytes, "GB/s", [q] {
        const double start = bench_now();
        std::uint8_t* buffer = checked_malloc(q->pixel_bytes);
        fread_file(*q, buffer);
        const double seconds = bench_now() - start;
        std::free(buffer);
        return seconds;
    });
    add("limit: memcpy", bytes, "GB/s", [q, copy_target] {
        const double start = bench_now();
        std::memcpy(copy_target, q->pixels, static_cast<std::size_t>(q->pixel_bytes));
        return bench_now() - start;
    });
    add("limit: fwrite of the file", bytes, "GB/s", [q] {
        unlink(q->out_path.c_str());
        const double start = bench_now();
        std::FILE* file = std::fopen(q->out_path.c_str(), "wb");
        if (!file || std::fwrite(q->file_bytes, 1, static_cast<std::size_t>(q->file_size), file) !=
                         static_cast<std::size_t>(q->file_size)) {
            fail("fwrite failed", q->out_path);
        }
        if (std::fclose(file) != 0) fail("fclose failed", q->out_path);
        return bench_now() - start;
    });
    add("tga_load", bytes, "GB/s", [q] {
        const double start = bench_now();
        TgaImage* image = tga_load(q->path.c_str());
        const double seconds = bench_now() - start;
        if (!image || image->status != TGA_OK) fail("tga_load failed", q->path);
        check_loaded(*q, image->pixels, "tga_load");
        tga_free(image);
        return seconds;
    });
    add("tga_decode", bytes, "GB/s", [q] { return decode_seconds(*q); });
    add("tga_decode_memory", bytes, "GB/s", [q] { return decode_memory_seconds(*q); });
    add("limit: memcpy into a new buffer", static_cast<double>(p.file_size), "GB/s",
        [q] { return memcpy_new_seconds(*q); });
    for (bool from_module : {true, false}) {
        add(from_module ? "tga_write" : "tga_write, buffer from malloc", bytes, "GB/s", [q, from_module] {
            std::uint8_t* buffer = copy_of(q->pixels, q->pixel_bytes, from_module);
            unlink(q->out_path.c_str());
            const double start = bench_now();
            const int status =
                tga_write(q->out_path.c_str(), static_cast<std::int16_t>(q->width),
                          static_cast<std::int16_t>(q->height), static_cast<std::uint8_t>(q->bits), buffer);
            const double seconds = bench_now() - start;
            if (status != TGA_OK) fail("tga_write failed", q->out_path);
            return seconds;
        });
    }
    if (p.bits >= 24) {
        add("tga_to_grey", pixels, "Gpixel/s", [q] { return grey_seconds(*q, false); });
        add("tga_to_grey, plain loops forced", pixels, "Gpixel/s", [q] { return grey_seconds(*q, true); });
        add("plain formula loop, per pixel", pixels, "Gpixel/s", [q] { return grey_formula_seconds(*q); });
    }
    add("peer: stbi_load", bytes, "GB/s", [q] { return stb_seconds(*q); });
    add("peer: stbi_write_tga, uncompressed", bytes, "GB/s", [q] {
        unlink(q->out_path.c_str());
        const double start = bench_now();
        const int written = stbi_write_tga(q->out_path.c_str(), q->width, q->height, q->bits / 8, q->pixels);
        const double seconds = bench_now() - start;
        if (!written) fail("stbi_write_tga failed", q->out_path);
        return seconds;
    });
}

// Whether `name` contains one of the comma-separated pieces of `pieces`.
bool matches_any(const std::string& name, const std::string& pieces) {
    for (std::size_t start = 0; start <= pieces.size();) {
        const std::size_t comma = std::min(pieces.find(',', start), pieces.size());
        const std::string piece = pieces.substr(start, comma - start);
        if (!piece.empty() && name.find(piece) != std::string::npos) return true;
        start = comma + 1;
    }
    return false;
}

std::string bench_dir() {
    const char* base =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string pattern = std::string(base) + "/texturen-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) fail("cannot make a directory under", base);
    return std::string(name.data());
}

// ---- The writer of every form: tga_write_as and tga_encode ----
//
// On the decoder's two pictures, in memory: the photo-like one (long runs and
// noise, 24-bit) written run-length encoded, against stbi_write_tga with its
// run-length encoding and against tga_write of the same picture; the one of 256
// colours written colour-mapped, against tga_write; tga_encode of the uncompressed
// form against a memcpy of as many bytes into a new buffer. Then the sizes of the
// run-length encoded files beside stb's and Pillow's (Pillow through Debian's
// python3 with PIL, -1 without it; not timed), and how many bytes fewer than the
// smaller of the two ours takes.

void add_writer_cases(std::vector<BenchCase>& cases, const Picture& photo, const Picture& mapped) {
    auto image_of_picture = [](const Picture* q) {
        TgaImage image{};
        image.status = TGA_OK;
        image.image_type = 2;
        image.bits_per_pixel = static_cast<std::uint8_t>(q->bits);
        image.width = static_cast<std::int16_t>(q->width);
        image.height = static_cast<std::int16_t>(q->height);
        image.pixels = q->pixels;
        return image;
    };
    auto write_as = [image_of_picture](const Picture* q, TgaWriteOptions options) {
        return [q, options, image_of_picture] {
            const TgaImage image = image_of_picture(q);
            unlink(q->out_path.c_str());
            const double start = bench_now();
            const int status = tga_write_as(q->out_path.c_str(), &image, &options);
            const double seconds = bench_now() - start;
            if (status != TGA_OK) fail("tga_write_as failed", q->out_path);
            return seconds;
        };
    };
    auto plain_write = [](const Picture* q) {
        return [q] {
            std::uint8_t* buffer = copy_of(q->pixels, q->pixel_bytes, true);
            unlink(q->out_path.c_str());
            const double start = bench_now();
            const int status =
                tga_write(q->out_path.c_str(), static_cast<std::int16_t>(q->width),
                          static_cast<std::int16_t>(q->height), static_cast<std::uint8_t>(q->bits), buffer);
            const double seconds = bench_now() - start;
            if (status != TGA_OK) fail("tga_write failed", q->out_path);
            return seconds;
        };
    };
    const double photo_bytes = static_cast<double>(photo.pixel_bytes);
    const double mapped_bytes = static_cast<double>(mapped.pixel_bytes);
    TgaWriteOptions rle{};
    rle.run_length = true;
    TgaWriteOptions map{};
    map.colour_map = true;
    const Picture* q = &photo;
    cases.push_back(BenchCase{photo.label, "tga_write_as, run_length", photo_bytes, "GB/s", 1, write_as(q, rle), {}});
    cases.push_back(BenchCase{photo.label, "tga_write", photo_bytes, "GB/s", 1, plain_write(q), {}});
    cases.push_back(BenchCase{photo.label,
                              "peer: stbi_write_tga, run-length",
                              photo_bytes,
                              "GB/s",
                              1,
                              [q] {
                                  unlink(q->out_path.c_str());
                                  stbi_write_tga_with_rle = 1;
                                  const double start = bench_now();
                                  const int written =
                                      stbi_write_tga(q->out_path.c_str(), q->width, q->height, q->bits / 8, q->pixels);
                                  const double seconds = bench_now() - start;
                                  stbi_write_tga_with_rle = 0;
                                  if (!written) fail("stbi_write_tga failed", q->out_path);
                                  return seconds;
                              },
                              {}});
    cases.push_back(BenchCase{photo.label,
                              "tga_encode, uncompressed",
                              photo_bytes,
                              "GB/s",
                              1,
                              [q, image_of_picture] {
                                  const TgaImage image = image_of_picture(q);
                                  std::uint8_t* bytes = nullptr;
                                  std::size_t size = 0;
                                  const double start = bench_now();
                                  const int status = tga_encode(&image, nullptr, &bytes, &size);
                                  const double seconds = bench_now() - start;
                                  if (status != TGA_OK) fail("tga_encode failed", q->label);
                                  std::free(bytes);
                                  return seconds;
                              },
                              {}});
    cases.push_back(BenchCase{photo.label,
                              "limit: memcpy into a new buffer",
                              photo_bytes,
                              "GB/s",
                              1,
                              [q] {
                                  const auto size = static_cast<std::size_t>(18 + q->pixel_bytes);
                                  const double start = bench_now();
                                  auto* copy = static_cast<std::uint8_t*>(std::malloc(size));
                                  if (!copy) fail("out of memory", q->label);
                                  std::memcpy(copy + 18, q->pixels, static_cast<std::size_t>(q->pixel_bytes));
                                  // The copy must be there, not optimised away with the free below.
                                  asm volatile("" : : "r"(copy) : "memory");
                                  const double seconds = bench_now() - start;
                                  std::free(copy);
                                  return seconds;
                              },
                              {}});
    const Picture* m = &mapped;
    cases.push_back(BenchCase{mapped.label, "tga_write_as, colour_map", mapped_bytes, "GB/s", 1, write_as(m, map), {}});
    cases.push_back(BenchCase{mapped.label, "tga_write", mapped_bytes, "GB/s", 1, plain_write(m), {}});
}

std::vector<BenchGoal> writer_goals() {
    const std::string rle24 = "8192x8192 RLE 24-bit", mapped8 = "8192x8192 mapped 8-bit";
    return {
        {rle24, "tga_write_as, run_length", "peer: stbi_write_tga, run-length", 0.25, true},
        {rle24, "tga_write_as, run_length", "tga_write", 1.5, true},
        {mapped8, "tga_write_as, colour_map", "tga_write", 2.0, true},
        {rle24, "tga_encode, uncompressed", "limit: memcpy into a new buffer", 1.2, true},
    };
}

std::int64_t encoded_size(const Picture& p, TgaWriteOptions options) {
    TgaImage image{};
    image.status = TGA_OK;
    image.bits_per_pixel = static_cast<std::uint8_t>(p.bits);
    image.width = static_cast<std::int16_t>(p.width);
    image.height = static_cast<std::int16_t>(p.height);
    image.pixels = p.pixels;
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (tga_encode(&image, &options, &bytes, &size) != TGA_OK) fail("tga_encode failed", p.label);
    std::free(bytes);
    return static_cast<std::int64_t>(size);
}

void count_bytes(void* context, void*, int size) { *static_cast<std::int64_t*>(context) += size; }

// Pillow's run-length encoded file of the picture (rows top first, as it keeps
// them; the size does not depend on the order); -1 without Pillow.
std::int64_t pillow_size(const Picture& p, const std::string& dir) {
    const std::string raw = dir + "/pillow.raw", out = dir + "/pillow.tga";
    std::FILE* file = std::fopen(raw.c_str(), "wb");
    if (!file) return -1;
    const std::size_t row = static_cast<std::size_t>(p.width) * (p.bits / 8);
    for (int y = p.height; y-- > 0;) std::fwrite(p.pixels + y * row, 1, row, file);
    std::fclose(file);
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.MAX_IMAGE_PIXELS = None; "
        "Image.frombytes('RGB', (int(sys.argv[2]), int(sys.argv[3])), open(sys.argv[1], "
        "'rb').read()).save(sys.argv[4], compression='tga_rle')\" " +
        raw + " " + std::to_string(p.width) + " " + std::to_string(p.height) + " " + out + " 2>/dev/null";
    std::int64_t size = -1;
    if (std::system(command.c_str()) == 0) {
        if (std::FILE* made = std::fopen(out.c_str(), "rb")) {
            std::fseek(made, 0, SEEK_END);
            size = std::ftell(made);
            std::fclose(made);
        }
    }
    unlink(raw.c_str());
    unlink(out.c_str());
    return size;
}

void print_writer_sizes(const std::vector<const Picture*>& pictures, const std::string& dir) {
    std::printf("\nrun-length encoded file sizes, bytes (uncompressed: 18 + pixels)\n");
    std::printf("  %-22s %12s %12s %12s %12s %16s\n", "picture", "uncompressed", "tga_write_as", "stb", "Pillow",
                "fewer than both");
    for (const Picture* p : pictures) {
        TgaWriteOptions rle{};
        rle.run_length = true;
        const std::int64_t ours = encoded_size(*p, rle);
        std::int64_t stb = 0;
        stbi_write_tga_with_rle = 1;
        stbi_write_tga_to_func(count_bytes, &stb, p->width, p->height, p->bits / 8, p->pixels);
        stbi_write_tga_with_rle = 0;
        const std::int64_t pillow = pillow_size(*p, dir);
        const std::int64_t peer = pillow > 0 && pillow < stb ? pillow : stb;
        std::printf("  %-22s %12lld %12lld %12lld %12lld %16lld\n", p->label.c_str(),
                    static_cast<long long>(18 + p->pixel_bytes), static_cast<long long>(ours),
                    static_cast<long long>(stb), static_cast<long long>(pillow), static_cast<long long>(peer - ours));
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: tga_bench [--rounds N] [--only TEXT]\n");
            return 2;
        }
    }
    if (rounds < 1) rounds = 1;
    stbi_write_tga_with_rle = 0;

    const std::string dir = bench_dir();
    std::vector<Picture> pictures;
    pictures.push_back(make_picture(dir, 8192, 8192, 8));
    pictures.push_back(make_picture(dir, 8192, 8192, 24));
    pictures.push_back(make_picture(dir, 8192, 8192, 32));
    pictures.push_back(make_picture(dir, 256, 256, 24));
    const std::size_t plain_pictures = pictures.size();
    pictures.push_back(make_decoder_picture(dir, 8192, 8192, true));
    pictures.push_back(make_decoder_picture(dir, 8192, 8192, false));
    const std::size_t decoder_pictures = pictures.size();
    for (int side : {512, 8192}) {
        for (int bits : {8, 24, 32}) {
            for (Picture& p : make_short_packet_pictures(dir, side, side, bits)) pictures.push_back(p);
        }
    }
    const std::size_t short_packet_pictures = pictures.size();
    for (int side : {32, 128}) {
        pictures.push_back(make_picture(dir, side, side, 24));
        pictures.back().label += " uncompressed";
        std::vector<Picture> short_packets = make_short_packet_pictures(dir, side, side, 24);
        unlink(short_packets[1].path.c_str());  // the uncompressed twin: the picture above is that
        std::free(short_packets[1].pixels);
        pictures.push_back(short_packets[0]);
        load_file_bytes(pictures.back());  // for the walk from packet to packet
        pictures.push_back(make_decoder_picture(dir, side, side, false));
    }
    // Each run-length encoded one is followed by its uncompressed twin.
    auto is_twin = [&](std::size_t i) { return pictures[i].label.find(", uncompressed") != std::string::npos; };
    for (std::size_t i = decoder_pictures; i < short_packet_pictures; ++i) {
        if (!is_twin(i)) load_file_bytes(pictures[i]);
    }
    std::int64_t largest = 0;
    for (const Picture& p : pictures) largest = p.pixel_bytes > largest ? p.pixel_bytes : largest;
    // Touched once here, so that their page faults stay out of every round.
    std::uint8_t* touched = checked_malloc(largest);
    std::uint8_t* copy_target = checked_malloc(largest);
    std::memset(touched, 1, static_cast<std::size_t>(largest));
    std::memset(copy_target, 1, static_cast<std::size_t>(largest));

    std::vector<BenchCase> cases;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (i < plain_pictures) {
            add_cases(cases, pictures[i], touched, copy_target);
        } else if (i < decoder_pictures) {
            add_decoder_cases(cases, pictures[i]);
        } else if (i < short_packet_pictures) {
            if (!is_twin(i)) add_short_packet_cases(cases, pictures[i], pictures[i + 1]);
        } else {
            add_small_file_cases(cases, pictures[i]);
        }
    }
    add_writer_cases(cases, pictures[plain_pictures], pictures[plain_pictures + 1]);
    if (!only.empty()) {
        std::vector<BenchCase> chosen;
        for (BenchCase& c : cases) {
            if (matches_any(c.group + ": " + c.name, only)) chosen.push_back(std::move(c));
        }
        cases = std::move(chosen);
    }

    std::printf("tga_bench: %d rounds after one to warm up, files in %s\n", rounds, dir.c_str());
    bench_print_machine(tga_use_avx2());
    std::fflush(stdout);
    bench_run(cases, rounds);

    // The cold start: single runs after the machine has been idle, nothing recycled.
    const std::string cold_group = "8192x8192 24-bit";
    std::vector<std::pair<const BenchCase*, double>> cold;
    for (const char* name : {"tga_load", "limit: header + fread, new buffer", "peer: stbi_load"}) {
        const BenchCase* c = bench_find(cases, cold_group, name);
        if (!c) continue;
        sleep(static_cast<unsigned>(COLD_PAUSE_SECONDS));
        cold.emplace_back(c, c->run());
    }

    print_writer_sizes({&pictures[1], &pictures[plain_pictures], &pictures[plain_pictures + 1]}, dir);
    for (const Picture& p : pictures) {
        unlink(p.path.c_str());
        unlink(p.out_path.c_str());
        std::free(p.pixels);
        std::free(p.file_bytes);
    }
    rmdir(dir.c_str());
    std::free(touched);
    std::free(copy_target);

    bench_print_medians(cases);
    if (!cold.empty()) {
        std::printf("\n%s, cold start: one run each after %d s idle\n", cold_group.c_str(), COLD_PAUSE_SECONDS);
        for (const auto& [c, seconds] : cold) {
            std::printf("  %-46s %10.3f ms  (%.2f x tga_load)\n", c->name.c_str(), seconds * 1e3,
                        seconds / cold[0].second);
        }
    }
    const std::string large24 = "8192x8192 24-bit", large32 = "8192x8192 32-bit";
    const std::string large8 = "8192x8192 8-bit", small24 = "256x256 24-bit";
    const std::string fread_new = "limit: header + fread, new buffer";
    const std::string fread_touched = "limit: header + fread, touched buffer";
    const std::string fwrite_file = "limit: fwrite of the file";
    const std::string plain_grey = "plain formula loop, per pixel";
    const std::string rle24 = "8192x8192 RLE 24-bit", mapped8 = "8192x8192 mapped 8-bit";
    const std::string memcpy_new = "limit: memcpy into a new buffer", read_all = "limit: open, read all, close";
    const std::string short24 = "8192x8192 short packets 24-bit";
    std::vector<BenchGoal> goals = {
        {large24, "tga_load", fread_new, 1.10, true},
        {large24, "tga_load", "peer: stbi_load", 0.65, true},
        {large32, "tga_load", fread_new, 1.10, true},
        {large32, "tga_load", "peer: stbi_load", 0.65, true},
        {small24, "tga_load", fread_touched, 1.5, true},
        {large24, "tga_write", fwrite_file, 1.3, true},
        {large32, "tga_write", fwrite_file, 1.3, true},
        {large8, "tga_decode", "tga_load", 1.05, true},
        {large24, "tga_decode", "tga_load", 1.05, true},
        {large32, "tga_decode", "tga_load", 1.05, true},
        {rle24, "tga_decode", "peer: stbi_load", 0.25, true},
        {rle24, "tga_decode", "tga_load", 1.6, true, large24},
        {mapped8, "tga_decode", "peer: stbi_load", 0.25, true},
        {large24, "tga_decode_memory", memcpy_new, 1.1, true},
        {short24, "tga_decode_memory", memcpy_new, 3.0, true, large24},
        // Time of the straightforward formula over time of the module's: the speed-up.
        {large24, plain_grey, "tga_to_grey", 3.0, false},
        {large32, plain_grey, "tga_to_grey", 3.0, false},
    };
    std::vector<BenchGoal> notes = {
        {large24, "tga_load", fread_touched, 0, true},
        {large8, "tga_load", fread_new, 0, true},
        {small24, "tga_load", "peer: stbi_load", 0, true},
        {large8, "tga_write", fwrite_file, 0, true},
        {large24, "tga_write, buffer from malloc", fwrite_file, 0, true},
        {large24, "peer: stbi_write_tga, uncompressed", "tga_write", 0, true},
        {large32, "peer: stbi_write_tga, uncompressed", "tga_write", 0, true},
        {small24, "tga_write", fwrite_file, 0, true},
        {large24, plain_grey, "tga_to_grey, plain loops forced", 0, false},
        {small24, "tga_decode", "tga_load", 0, true},
        {mapped8, "tga_decode", "tga_load", 0, true, large24},
        {short24, "tga_decode_memory", memcpy_new, 0, true},
        {"128x128 short packets 24-bit", "tga_decode", PACKET_WALK, 0, true},
    };
    for (const char* side : {"512x512", "8192x8192"}) {
        for (const char* bits : {"8", "24", "32"}) {
            const std::string group = std::string(side) + " short packets " + bits + "-bit";
            goals.push_back({group, "tga_decode", "tga_decode", 3.0, true, group + ", uncompressed"});
            goals.push_back({group, "tga_decode", "peer: stbi_load", 0.2, true});
            notes.push_back({group, "tga_decode_memory", PACKET_WALK, 0, true});
        }
    }
    for (const char* side : {"32x32", "128x128"}) {
        for (const char* kind : {" 24-bit uncompressed", " short packets 24-bit", " mapped 8-bit"}) {
            goals.push_back({std::string(side) + kind, "tga_decode", read_all, 1.5, true});
        }
    }
    const std::vector<BenchGoal> writer = writer_goals();
    goals.insert(goals.end(), writer.begin(), writer.end());
    bench_print_ratios(cases, goals, notes);
    return 0;
}
