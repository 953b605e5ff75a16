// tga_bench's table: its pictures, what it times on them, and its rows.
//
// A row is {picture, operation, yardstick, goal}: the operation timed on the
// picture, held against the yardstick (a limit of the machine, a peer, or another
// of the module's operations, on the same picture or another), with the goal its
// ratio must meet, or none when the ratio is only reported. A row without a
// yardstick is a figure of its own. Each operation's file (bench_read.cpp,
// bench_decode.cpp, bench_write.cpp, bench_grey.cpp) holds what it times and its
// rows; tga_bench.cpp times every picture and operation the rows name, once each.

#ifndef TEXTUREN_BENCH_TGA_BENCH_H
#define TEXTUREN_BENCH_TGA_BENCH_H

#include "bench_report.h"
#include "texturen/tga.h"

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    std::string label;  // "8192x8192 24-bit"
    int width, height, bits;
    std::int64_t pixel_bytes;
    std::uint8_t* pixels;      // memory order: R, G, B (then A), bottom row first
    std::uint8_t* file_bytes;  // the whole file, header first, on a page boundary; or null
    std::int64_t file_size;
    std::string path;      // its file on tmpfs
    std::string out_path;  // where the writing cases write
};

// The same picture run-length encoded in short packets and uncompressed.
struct ShortPackets {
    Picture packets, uncompressed;
};

// Small files as a game loads them by the thousand, all of one picture size.
struct SmallFiles {
    Picture uncompressed;  // 24-bit
    Picture packets;       // 24-bit in short packets
    Picture mapped;        // 8-bit indices into 24-bit entries
};

// The writers' pictures of every kind, 8192 x 8192 24-bit, each row on its own:
// stretches of 8 to 64 pixels of one colour taking turns with as many of noise
// (dithered interfaces, screenshots), pure noise, long runs (200 to 2247 pixels);
// and those and the photo in 256 colours, for the colour-mapped writer. Only
// written, so without files to read.
struct WriterPictures {
    Picture alternating, noise, long_runs;
    Picture alternating256, noise256, long_runs256, photo256;
};

struct Pictures {
    std::string dir;
    Picture large8, large24, large32;         // 8192 x 8192, uncompressed
    Picture small24;                          // 256 x 256
    Picture photo;                            // 8192 x 8192, 24-bit, run-length encoded like a photo
    Picture mapped;                           // 8192 x 8192, 8-bit indices into 256 24-bit entries
    std::vector<ShortPackets> short_packets;  // 512 x 512 and 8192 x 8192 at 8, 24 and 32 bits
    SmallFiles small32, small128;             // 32 x 32 and 128 x 128
    WriterPictures kinds;
};

// Makes the pictures and their files in a new directory on tmpfs.
Pictures make_pictures();
// A picture of `label` whose files in `dir` are in_NAME.tga and out_NAME.tga,
// its pixels allocated, not yet made, and no file bytes.
Picture new_picture(const std::string& dir, const std::string& label, const std::string& name, int width, int height,
                    int bits);
// The writers' pictures (bench_writer_pictures.cpp), `photo` among them in 256 colours.
WriterPictures make_writer_pictures(const std::string& dir, const Picture& photo);
// Every picture, in the order the report shows them.
std::vector<const Picture*> all_pictures(const Pictures& pictures);
const ShortPackets& short_packets_of(const Pictures& pictures, int side, int bits);
// Removes the files and the directory and frees the pictures.
void remove_pictures(Pictures& pictures);

// What the rates count.
enum class Per { pixel_byte, file_byte, pixel };

// One operation or yardstick: `once` does it on a picture and returns the seconds
// of its timed part, set-up and checks left out.
struct Measure {
    const char* name;  // as the report prints it
    Per rate;
    double (*once)(const Picture& picture);
};

// How a row's two times compare: the operation's over the yardstick's, held at
// most to `limit`; or, for a speed-up, the yardstick's over the operation's, held
// at least to it. A limit of 0: only reported.
struct Goal {
    bool speed_up;
    double limit;
};

constexpr Goal at_most(double limit) { return {false, limit}; }
constexpr Goal speed_up_at_least(double limit) { return {true, limit}; }
constexpr Goal REPORTED = {false, 0};
constexpr Goal SPEED_UP_REPORTED = {true, 0};

struct Row {
    const Picture* picture;
    const Measure* operation;
    const Measure* yardstick;  // null: the operation's figure alone
    Goal goal;
    const Picture* yardstick_picture = nullptr;  // the yardstick's, when not the row's picture
};

inline Row timed(const Picture& picture, const Measure& operation) { return {&picture, &operation, nullptr, REPORTED}; }

// Each operation's rows.
std::vector<Row> read_rows(const Pictures& pictures);
std::vector<Row> decode_rows(const Pictures& pictures);
std::vector<Row> write_rows(const Pictures& pictures);
std::vector<Row> grey_rows(const Pictures& pictures);

// Single runs after the machine has been idle, nothing recycled: the operation
// against the yardstick's single run.
std::vector<Row> cold_start_rows(const Pictures& pictures);

// Run-length encoded file sizes beside the peers', not timed.
void print_encoded_sizes(const Pictures& pictures);

// What the rows of more than one operation name.
extern const Measure TGA_LOAD, STBI_LOAD, TGA_WRITE;

// Shared by the operations' files.
std::uint8_t* checked_malloc(std::int64_t size);
// A copy of the picture's pixels in a buffer as the module hands them out (see
// the header: from aligned_alloc, on a 64-byte boundary), or from plain malloc.
std::uint8_t* copy_of_pixels(const Picture& picture, bool from_module);
// A record of the picture with a copy of its pixels in a buffer of the module's kind.
TgaImage* image_of(const Picture& picture);
void check_loaded(const Picture& picture, const std::uint8_t* pixels, const char* who);
void check_stb_loaded(const Picture& picture, const std::uint8_t* pixels);

#endif
