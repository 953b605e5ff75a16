// tga_bench: the writers, tga_write, tga_write_as and tga_encode, against the
// plainest writes of the same bytes and against stbi_write_tga.
//
// tga_write of the uncompressed pictures against one fwrite of the whole file
// from a buffer that sits at the file's page offsets; it is timed with the
// release of the buffer it takes over, which comes from the module's allocator as
// after a tga_load (and, for comparison, from plain malloc, whose 4 KiB pages take
// longer to release). The writer of every form on the decoder's two pictures, in
// memory: the photo-like one (long runs and noise, 24-bit) written run-length
// encoded, against stbi_write_tga with its run-length encoding and against
// tga_write of the same picture; the one of 256 colours written colour-mapped,
// against tga_write; tga_encode of the uncompressed form against a memcpy of as
// many bytes into a new buffer. The writers on every kind of picture
// (bench_writer_pictures.cpp, and the photo): run-length encoded against stb and
// tga_write, and encoded in memory against one pass that compares each pixel with
// the one before (the least a run-length encoder does); reduced to 256 colours,
// colour-mapped against tga_write. Then the sizes of the run-length encoded files
// beside stb's and Pillow's (Pillow through Debian's python3 with PIL, -1 without
// it; not timed), and how many bytes fewer than the smaller of the two ours takes.

#include "bench_report.h"
#include "tga_bench.h"

#include <stb/stb_image_write.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

double fwrite_seconds(const Picture& p) {
    unlink(p.out_path.c_str());
    const double start = bench_now();
    std::FILE* file = std::fopen(p.out_path.c_str(), "wb");
    if (!file || std::fwrite(p.file_bytes, 1, static_cast<std::size_t>(p.file_size), file) !=
                     static_cast<std::size_t>(p.file_size)) {
        bench_fail("fwrite failed", p.out_path);
    }
    if (std::fclose(file) != 0) bench_fail("fclose failed", p.out_path);
    return bench_now() - start;
}

double write_seconds(const Picture& p, bool from_module) {
    std::uint8_t* buffer = copy_of_pixels(p, from_module);
    unlink(p.out_path.c_str());
    const double start = bench_now();
    const int status = tga_write(p.out_path.c_str(), static_cast<std::int16_t>(p.width),
                                 static_cast<std::int16_t>(p.height), static_cast<std::uint8_t>(p.bits), buffer);
    const double seconds = bench_now() - start;
    if (status != TGA_OK) bench_fail("tga_write failed", p.out_path);
    return seconds;
}

double write_module_buffer_seconds(const Picture& p) { return write_seconds(p, true); }
double write_malloc_buffer_seconds(const Picture& p) { return write_seconds(p, false); }

double stb_write_seconds(const Picture& p, bool run_length) {
    unlink(p.out_path.c_str());
    stbi_write_tga_with_rle = run_length ? 1 : 0;
    const double start = bench_now();
    const int written = stbi_write_tga(p.out_path.c_str(), p.width, p.height, p.bits / 8, p.pixels);
    const double seconds = bench_now() - start;
    stbi_write_tga_with_rle = 0;
    if (!written) bench_fail("stbi_write_tga failed", p.out_path);
    return seconds;
}

double stb_write_plain_seconds(const Picture& p) { return stb_write_seconds(p, false); }
double stb_write_run_length_seconds(const Picture& p) { return stb_write_seconds(p, true); }

// The picture's record, its pixels the picture's own.
TgaImage record_of(const Picture& p) {
    TgaImage image{};
    image.status = TGA_OK;
    image.image_type = 2;
    image.bits_per_pixel = static_cast<std::uint8_t>(p.bits);
    image.width = static_cast<std::int16_t>(p.width);
    image.height = static_cast<std::int16_t>(p.height);
    image.pixels = p.pixels;
    return image;
}

double write_as_seconds(const Picture& p, const TgaWriteOptions& options) {
    const TgaImage image = record_of(p);
    unlink(p.out_path.c_str());
    const double start = bench_now();
    const int status = tga_write_as(p.out_path.c_str(), &image, &options);
    const double seconds = bench_now() - start;
    if (status != TGA_OK) bench_fail("tga_write_as failed", p.out_path);
    return seconds;
}

double write_run_length_seconds(const Picture& p) {
    TgaWriteOptions options{};
    options.run_length = true;
    return write_as_seconds(p, options);
}

double write_colour_map_seconds(const Picture& p) {
    TgaWriteOptions options{};
    options.colour_map = true;
    return write_as_seconds(p, options);
}

double write_colour_map_run_length_seconds(const Picture& p) {
    TgaWriteOptions options{};
    options.colour_map = true;
    options.run_length = true;
    return write_as_seconds(p, options);
}

double encode_seconds(const Picture& p, const TgaWriteOptions* options) {
    const TgaImage image = record_of(p);
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    const double start = bench_now();
    const int status = tga_encode(&image, options, &bytes, &size);
    const double seconds = bench_now() - start;
    if (status != TGA_OK) bench_fail("tga_encode failed", p.label);
    std::free(bytes);
    return seconds;
}

double encode_plain_seconds(const Picture& p) { return encode_seconds(p, nullptr); }

double encode_run_length_seconds(const Picture& p) {
    TgaWriteOptions options{};
    options.run_length = true;
    return encode_seconds(p, &options);
}

// How many pixels equal the one before in their row: the least any run-length
// encoder must do, every pixel read once and compared, the bytes of a pixel
// together, the compiler free to do it many pixels at a time.
template <int BYTES>
std::int64_t count_repeats(const std::uint8_t* pixels, int width, int height) {
    std::int64_t repeats = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::int64_t>(y) * width * BYTES;
        for (int x = 1; x < width; ++x) {
            int differ = 0;
            for (int c = 0; c < BYTES; ++c) differ |= row[x * BYTES + c] ^ row[(x - 1) * BYTES + c];
            repeats += differ == 0;
        }
    }
    return repeats;
}

double neighbour_pass_seconds(const Picture& p) {
    const double start = bench_now();
    const std::int64_t repeats = p.bits == 32   ? count_repeats<4>(p.pixels, p.width, p.height)
                                 : p.bits == 24 ? count_repeats<3>(p.pixels, p.width, p.height)
                                                : count_repeats<1>(p.pixels, p.width, p.height);
    // The count must be had, not optimised away.
    asm volatile("" : : "r"(repeats) : "memory");
    return bench_now() - start;
}

// The uncompressed file's bytes, header and pixels, into a new buffer.
double memcpy_file_seconds(const Picture& p) {
    const auto size = static_cast<std::size_t>(18 + p.pixel_bytes);
    const double start = bench_now();
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size));
    if (!copy) bench_fail("out of memory", p.label);
    std::memcpy(copy + 18, p.pixels, static_cast<std::size_t>(p.pixel_bytes));
    // The copy must be there, not optimised away with the free below.
    asm volatile("" : : "r"(copy) : "memory");
    const double seconds = bench_now() - start;
    std::free(copy);
    return seconds;
}

const Measure FWRITE = {"limit: fwrite of the file", Per::pixel_byte, fwrite_seconds};
const Measure TGA_WRITE_MALLOC = {"tga_write, buffer from malloc", Per::pixel_byte, write_malloc_buffer_seconds};
const Measure STBI_WRITE = {"peer: stbi_write_tga, uncompressed", Per::pixel_byte, stb_write_plain_seconds};
const Measure WRITE_RUN_LENGTH = {"tga_write_as, run_length", Per::pixel_byte, write_run_length_seconds};
const Measure WRITE_COLOUR_MAP = {"tga_write_as, colour_map", Per::pixel_byte, write_colour_map_seconds};
const Measure STBI_WRITE_RUN_LENGTH = {"peer: stbi_write_tga, run-length", Per::pixel_byte,
                                       stb_write_run_length_seconds};
const Measure WRITE_COLOUR_MAP_RUN_LENGTH = {"tga_write_as, colour_map + run_length", Per::pixel_byte,
                                             write_colour_map_run_length_seconds};
const Measure TGA_ENCODE = {"tga_encode, uncompressed", Per::pixel_byte, encode_plain_seconds};
const Measure TGA_ENCODE_RUN_LENGTH = {"tga_encode, run_length", Per::pixel_byte, encode_run_length_seconds};
const Measure NEIGHBOUR_PASS = {"limit: one pass comparing neighbours", Per::pixel_byte, neighbour_pass_seconds};
const Measure MEMCPY_FILE = {"limit: memcpy into a new buffer", Per::pixel_byte, memcpy_file_seconds};

std::int64_t encoded_size(const Picture& p) {
    TgaWriteOptions options{};
    options.run_length = true;
    const TgaImage image = record_of(p);
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (tga_encode(&image, &options, &bytes, &size) != TGA_OK) bench_fail("tga_encode failed", p.label);
    std::free(bytes);
    return static_cast<std::int64_t>(size);
}

void count_bytes(void* context, void* /*data*/, int size) { *static_cast<std::int64_t*>(context) += size; }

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

}  // namespace

const Measure TGA_WRITE = {"tga_write", Per::pixel_byte, write_module_buffer_seconds};

std::vector<Row> write_rows(const Pictures& p) {
    std::vector<Row> rows;
    for (const Picture* picture : {&p.large8, &p.large24, &p.large32, &p.small24}) {
        for (const Measure* m : {&FWRITE, &TGA_WRITE, &TGA_WRITE_MALLOC, &STBI_WRITE}) {
            rows.push_back(timed(*picture, *m));
        }
    }
    for (const Measure* m : {&WRITE_RUN_LENGTH, &TGA_WRITE, &STBI_WRITE_RUN_LENGTH, &TGA_ENCODE, &MEMCPY_FILE}) {
        rows.push_back(timed(p.photo, *m));
    }
    rows.push_back(timed(p.mapped, WRITE_COLOUR_MAP));
    rows.push_back(timed(p.mapped, TGA_WRITE));
    const std::vector<Row> ratios = {
        {&p.large24, &TGA_WRITE, &FWRITE, at_most(1.3)},
        {&p.large32, &TGA_WRITE, &FWRITE, at_most(1.3)},
        {&p.photo, &WRITE_RUN_LENGTH, &STBI_WRITE_RUN_LENGTH, at_most(0.25)},
        {&p.photo, &WRITE_RUN_LENGTH, &TGA_WRITE, at_most(1.5)},
        {&p.mapped, &WRITE_COLOUR_MAP, &TGA_WRITE, at_most(2.0)},
        {&p.photo, &TGA_ENCODE, &MEMCPY_FILE, at_most(1.2)},
        // Only reported:
        {&p.large8, &TGA_WRITE, &FWRITE, REPORTED},
        {&p.large24, &TGA_WRITE_MALLOC, &FWRITE, REPORTED},
        {&p.large24, &TGA_WRITE, &STBI_WRITE, SPEED_UP_REPORTED},
        {&p.large32, &TGA_WRITE, &STBI_WRITE, SPEED_UP_REPORTED},
        {&p.small24, &TGA_WRITE, &FWRITE, REPORTED},
    };
    rows.insert(rows.end(), ratios.begin(), ratios.end());
    // The writers on every kind of picture: run-length encoded against stb, against
    // tga_write, and in memory against the least an encoder must do; in 256 colours,
    // colour-mapped against tga_write (and with run-length too, only reported).
    const WriterPictures& k = p.kinds;
    const std::pair<const Picture*, const Picture*> kinds[] = {{&k.alternating, &k.alternating256},
                                                               {&k.noise, &k.noise256},
                                                               {&k.long_runs, &k.long_runs256},
                                                               {&p.photo, &k.photo256}};
    for (const auto& [full, reduced] : kinds) {
        if (full != &p.photo) {  // the photo's first two rows are above
            rows.push_back({full, &WRITE_RUN_LENGTH, &STBI_WRITE_RUN_LENGTH, at_most(0.25)});
            rows.push_back({full, &WRITE_RUN_LENGTH, &TGA_WRITE, at_most(1.5)});
        }
        rows.push_back({full, &TGA_ENCODE_RUN_LENGTH, &NEIGHBOUR_PASS, at_most(2.0)});
        rows.push_back({reduced, &WRITE_COLOUR_MAP, &TGA_WRITE, at_most(2.0)});
        rows.push_back({reduced, &WRITE_COLOUR_MAP_RUN_LENGTH, &TGA_WRITE, REPORTED});
    }
    // Noise encoded is as large as the picture: what its bytes cost in new memory.
    rows.push_back({&k.noise, &TGA_ENCODE_RUN_LENGTH, &MEMCPY_FILE, REPORTED});
    return rows;
}

void print_encoded_sizes(const Pictures& pictures) {
    std::printf("\nrun-length encoded file sizes, bytes (uncompressed: 18 + pixels)\n");
    std::printf("  %-22s %12s %12s %12s %12s %16s\n", "picture", "uncompressed", "tga_write_as", "stb", "Pillow",
                "fewer than both");
    for (const Picture* p : {&pictures.large24, &pictures.photo, &pictures.mapped}) {
        const std::int64_t ours = encoded_size(*p);
        std::int64_t stb = 0;
        stbi_write_tga_with_rle = 1;
        stbi_write_tga_to_func(count_bytes, &stb, p->width, p->height, p->bits / 8, p->pixels);
        stbi_write_tga_with_rle = 0;
        const std::int64_t pillow = pillow_size(*p, pictures.dir);
        const std::int64_t peer = pillow > 0 && pillow < stb ? pillow : stb;
        std::printf("  %-22s %12lld %12lld %12lld %12lld %16lld\n", p->label.c_str(),
                    18 + static_cast<long long>(p->pixel_bytes), static_cast<long long>(ours),
                    static_cast<long long>(stb), static_cast<long long>(pillow), static_cast<long long>(peer - ours));
    }
}
