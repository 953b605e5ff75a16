// tga_bench: tga_decode and tga_decode_memory, of every form, against tga_load,
// stbi_load and the least a program does that gets a file's bytes into memory.
//
// On the uncompressed pictures the decoder is held to tga_load; on the
// run-length encoded one like a photo and the colour-mapped one (which tga_load
// refuses) to stbi_load and tga_load's time for as many pixels; the decoder from
// memory to a memcpy of the file's bytes into a new buffer; and short packets and
// small files, as a game loads them by the thousand, to their floor (opening,
// reading and closing the file, then the slower of the walk from packet to packet
// and writing the picture into a new buffer), short packets to stbi_load too.

#include "bench_report.h"
#include "testing/switches.h"
#include "tga_bench.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace texturen::detail;

namespace {

double decode_seconds(const Picture& p) {
    const double start = bench_now();
    TgaImage* image = tga_decode(p.path.c_str());
    const double seconds = bench_now() - start;
    if (!image || image->status != TGA_OK) bench_fail("tga_decode failed", p.path);
    check_loaded(p, image->pixels, "tga_decode");
    tga_free(image);
    return seconds;
}

// The same with the AVX2 forms at most, for the VBMI ones' gain.
double decode_avx2_seconds(const Picture& p) {
    pin_kernels(Kernels::avx2);
    const double seconds = decode_seconds(p);
    pin_kernels(Kernels::vbmi);
    return seconds;
}

double decode_memory_seconds(const Picture& p) {
    const double start = bench_now();
    TgaImage* image = tga_decode_memory(p.file_bytes, static_cast<std::size_t>(p.file_size));
    const double seconds = bench_now() - start;
    if (!image || image->status != TGA_OK) bench_fail("tga_decode_memory failed", p.label);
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
        bench_fail("fread failed", p.path);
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

// Writing the decoded picture into a new buffer: a memcpy of its pixels into a
// fresh allocation, whose pages come as the decoder's result's do.
double write_new_seconds(const Picture& p) {
    const double start = bench_now();
    std::uint8_t* buffer = checked_malloc(p.pixel_bytes);
    std::memcpy(buffer, p.pixels, static_cast<std::size_t>(p.pixel_bytes));
    asm volatile("" : : "r"(buffer) : "memory");
    const double seconds = bench_now() - start;
    std::free(buffer);
    return seconds;
}

// The floor of a decode: reading the file, then writing its picture into a new
// buffer; for a run-length file, the slower of that and the walk from packet to
// packet, as a decoder at best overlaps the two. Each part timed on its own.
double floor_seconds(const Picture& p) { return read_all_seconds(p) + write_new_seconds(p); }

double packets_floor_seconds(const Picture& p) {
    const double read = read_all_seconds(p);
    const double write = write_new_seconds(p);
    const double walk = packet_walk_seconds(p);
    return read + (walk > write ? walk : write);
}

const Measure TGA_DECODE = {"tga_decode", Per::pixel_byte, decode_seconds};
const Measure TGA_DECODE_AVX2 = {"tga_decode, AVX2 forms at most", Per::pixel_byte, decode_avx2_seconds};
const Measure TGA_DECODE_MEMORY = {"tga_decode_memory", Per::pixel_byte, decode_memory_seconds};
const Measure MEMCPY_NEW = {"limit: memcpy into a new buffer", Per::file_byte, memcpy_new_seconds};
const Measure READ_ALL = {"limit: open, read all, close", Per::file_byte, read_all_seconds};
const Measure PACKET_WALK = {"limit: the walk from packet to packet", Per::file_byte, packet_walk_seconds};
const Measure FLOOR = {"floor: read all + write the picture into a new buffer", Per::pixel_byte, floor_seconds};
const Measure PACKETS_FLOOR = {"floor: read all + the slower of the packet walk and writing the picture",
                               Per::pixel_byte, packets_floor_seconds};

}  // namespace

std::vector<Row> decode_rows(const Pictures& p) {
    std::vector<Row> rows;
    for (const Picture* picture : {&p.large8, &p.large24, &p.large32, &p.small24}) {
        for (const Measure* m : {&TGA_DECODE, &TGA_DECODE_MEMORY, &MEMCPY_NEW}) rows.push_back(timed(*picture, *m));
    }
    for (const Picture* picture : {&p.photo, &p.mapped}) {
        for (const Measure* m : {&TGA_DECODE, &STBI_LOAD}) rows.push_back(timed(*picture, *m));
    }
    const ShortPackets& large_short24 = short_packets_of(p, 8192, 24);
    const std::vector<Row> ratios = {
        {&p.large8, &TGA_DECODE, &TGA_LOAD, at_most(1.05)},
        {&p.large24, &TGA_DECODE, &TGA_LOAD, at_most(1.05)},
        {&p.large32, &TGA_DECODE, &TGA_LOAD, at_most(1.05)},
        {&p.photo, &TGA_DECODE, &STBI_LOAD, at_most(0.25)},
        {&p.photo, &TGA_DECODE, &TGA_LOAD, at_most(1.6), &p.large24},
        {&p.mapped, &TGA_DECODE, &STBI_LOAD, at_most(0.25)},
        {&p.large24, &TGA_DECODE_MEMORY, &MEMCPY_NEW, at_most(1.1)},
        {&large_short24.packets, &TGA_DECODE_MEMORY, &MEMCPY_NEW, at_most(3.0), &p.large24},
        // Only reported:
        {&p.small24, &TGA_DECODE, &TGA_LOAD, REPORTED},
        {&p.mapped, &TGA_DECODE, &TGA_LOAD, REPORTED, &p.large24},
        {&large_short24.packets, &TGA_DECODE_MEMORY, &MEMCPY_NEW, REPORTED},
        {&p.small128.packets, &TGA_DECODE, &PACKET_WALK, REPORTED},
    };
    rows.insert(rows.end(), ratios.begin(), ratios.end());

    for (const ShortPackets& s : p.short_packets) {
        const Picture* packets = &s.packets;
        rows.push_back(timed(*packets, TGA_DECODE));
        rows.push_back(timed(s.uncompressed, TGA_DECODE));
        for (const Measure* m : {&TGA_DECODE_MEMORY, &MEMCPY_NEW, &STBI_LOAD, &PACKET_WALK}) {
            rows.push_back(timed(*packets, *m));
        }
        rows.push_back(timed(*packets, PACKETS_FLOOR));
        rows.push_back({packets, &TGA_DECODE, &PACKETS_FLOOR, at_most(1.5)});
        rows.push_back({packets, &TGA_DECODE, &STBI_LOAD, at_most(0.5)});
        rows.push_back({packets, &TGA_DECODE, &TGA_DECODE, REPORTED, &s.uncompressed});
        rows.push_back({packets, &TGA_DECODE_MEMORY, &PACKET_WALK, REPORTED});
    }
    // Small files against their floors, as a game loads them by the thousand.
    for (const SmallFiles* files : {&p.small32, &p.small128}) {
        for (const Picture* picture : {&files->uncompressed, &files->packets, &files->mapped}) {
            const Measure* floor = picture == &files->packets ? &PACKETS_FLOOR : &FLOOR;
            rows.push_back(timed(*picture, TGA_DECODE));
            rows.push_back(timed(*picture, READ_ALL));
            if (picture == &files->packets) rows.push_back(timed(*picture, PACKET_WALK));
            rows.push_back(timed(*picture, *floor));
            rows.push_back({picture, &TGA_DECODE, floor, at_most(1.5)});
            rows.push_back({picture, &TGA_DECODE, &READ_ALL, REPORTED});
        }
        rows.push_back(timed(files->mapped, TGA_DECODE_AVX2));
        rows.push_back({&files->mapped, &TGA_DECODE, &TGA_DECODE_AVX2, REPORTED});
        rows.push_back({&files->mapped, &TGA_DECODE_AVX2, &FLOOR, REPORTED});
    }
    return rows;
}
