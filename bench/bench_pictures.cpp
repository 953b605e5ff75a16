// tga_bench's pictures and their files on tmpfs, where reads come from the page
// cache and writes meet no disk; and the checks of what the module gives back.

#include "bench_report.h"
#include "tga_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

std::uint8_t* checked_malloc(std::int64_t size) {
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (!buffer) bench_fail("out of memory", std::to_string(size) + " bytes");
    return buffer;
}

std::uint8_t* copy_of_pixels(const Picture& picture, bool from_module) {
    constexpr std::size_t LINE_BYTES = 64;
    const auto size = static_cast<std::size_t>(picture.pixel_bytes);
    std::uint8_t* copy = from_module ? static_cast<std::uint8_t*>(std::aligned_alloc(
                                           LINE_BYTES, (size + LINE_BYTES - 1) / LINE_BYTES * LINE_BYTES))
                                     : checked_malloc(picture.pixel_bytes);
    if (!copy) bench_fail("out of memory", picture.label);
    std::memcpy(copy, picture.pixels, size);
    return copy;
}

TgaImage* image_of(const Picture& picture) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) bench_fail("out of memory", "record");
    image->image_type = 2;
    image->bits_per_pixel = static_cast<std::uint8_t>(picture.bits);
    image->width = static_cast<std::int16_t>(picture.width);
    image->height = static_cast<std::int16_t>(picture.height);
    image->pixels = copy_of_pixels(picture, true);
    return image;
}

void check_loaded(const Picture& picture, const std::uint8_t* pixels, const char* who) {
    if (!pixels || std::memcmp(pixels, picture.pixels, static_cast<std::size_t>(picture.pixel_bytes)) != 0) {
        bench_fail("wrong pixels", std::string(who) + " " + picture.label);
    }
}

// stb keeps the picture top row first: compare its first row with our last.
void check_stb_loaded(const Picture& picture, const std::uint8_t* pixels) {
    const std::int64_t row = picture.pixel_bytes / picture.height;
    if (!pixels ||
        std::memcmp(pixels, picture.pixels + picture.pixel_bytes - row, static_cast<std::size_t>(row)) != 0) {
        bench_fail("wrong pixels", "stbi_load " + picture.label);
    }
}

Picture new_picture(const std::string& dir, const std::string& label, const std::string& name, int width, int height,
                    int bits) {
    Picture p;
    p.label = label;
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.pixel_bytes = static_cast<std::int64_t>(width) * height * (bits / 8);
    p.pixels = checked_malloc(p.pixel_bytes);
    p.file_bytes = nullptr;
    p.file_size = 0;
    p.path = dir + "/in_" + name + ".tga";
    p.out_path = dir + "/out_" + name + ".tga";
    return p;
}

namespace {

// The whole file in memory, on a page boundary.
void load_file_bytes(Picture& p) {
    void* file_bytes = nullptr;
    if (posix_memalign(&file_bytes, 4096, static_cast<std::size_t>(p.file_size)) != 0)
        bench_fail("out of memory", p.label);
    p.file_bytes = static_cast<std::uint8_t*>(file_bytes);
    std::FILE* file = std::fopen(p.path.c_str(), "rb");
    if (!file || std::fread(p.file_bytes, 1, static_cast<std::size_t>(p.file_size), file) !=
                     static_cast<std::size_t>(p.file_size)) {
        bench_fail("cannot read back", p.path);
    }
    std::fclose(file);
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& header,
                 const std::vector<std::uint8_t>& rest) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
        std::fwrite(rest.data(), 1, rest.size(), file) != rest.size() || std::fclose(file) != 0) {
        bench_fail("cannot write", path);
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

// Every byte different from its neighbours, so that no swap or flip goes unseen
// by the checks, and cheap to make; written by tga_write, its file bytes kept.
Picture make_plain(const std::string& dir, int width, int height, int bits, const char* label_end = "") {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    Picture p = new_picture(dir, size + " " + std::to_string(bits) + "-bit" + label_end,
                            std::to_string(width) + "_" + std::to_string(bits), width, height, bits);
    for (std::int64_t i = 0; i < p.pixel_bytes; ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4093);
    if (tga_write(p.path.c_str(), static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                  static_cast<std::uint8_t>(bits), copy_of_pixels(p, false)) != TGA_OK) {
        bench_fail("cannot write", p.path);
    }
    p.file_size = 18 + p.pixel_bytes;
    load_file_bytes(p);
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

// A picture for the decoder alone, 24-bit R, G, B once decoded, like a photo: in
// stretches of 64 to 1087 pixels that take turns being one colour and noise,
// run-length encoded. No file bytes of its own for the limits: tga_load refuses it.
Picture make_photo(const std::string& dir, int width, int height) {
    Picture p = new_picture(dir, std::to_string(width) + "x" + std::to_string(height) + " RLE 24-bit",
                            std::to_string(width) + "_rle", width, height, 24);
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    bench_fill_photo(p.pixels, static_cast<std::size_t>(count));
    std::vector<std::uint8_t> file_order(p.pixels, p.pixels + p.pixel_bytes);
    for (std::int64_t k = 0; k < count; ++k) std::swap(file_order[3 * k], file_order[3 * k + 2]);
    std::vector<std::uint8_t> packets;
    for (int row = 0; row < height; ++row) {
        run_length_packets(packets, file_order.data() + static_cast<std::int64_t>(row) * width * 3, width, 3);
    }
    write_bytes(p.path, tga_header(10, 0, 0, width, height, 24), packets);
    p.file_size = 18 + static_cast<std::int64_t>(packets.size());
    return p;
}

// Colour-mapped, every byte of the file after the map an index; 24-bit R, G, B
// once decoded. No file bytes either.
Picture make_mapped(const std::string& dir, int width, int height) {
    Picture p = new_picture(dir, std::to_string(width) + "x" + std::to_string(height) + " mapped 8-bit",
                            std::to_string(width) + "_mapped", width, height, 24);
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    constexpr std::size_t MAP_BYTES = std::size_t{256} * 3;  // 256 entries, B, G, R
    std::vector<std::uint8_t> rest(MAP_BYTES + static_cast<std::size_t>(count));
    for (std::size_t e = 0; e < 256; ++e) {  // B, G, R
        rest[3 * e] = static_cast<std::uint8_t>(e * 5);
        rest[3 * e + 1] = static_cast<std::uint8_t>(255 - e);
        rest[3 * e + 2] = static_cast<std::uint8_t>(e * 3 + 7);
    }
    for (std::int64_t k = 0; k < count; ++k) {
        const auto index = static_cast<std::uint8_t>(k * 7 + k / 4093);
        rest[MAP_BYTES + static_cast<std::size_t>(k)] = index;
        const std::size_t entry = 3 * static_cast<std::size_t>(index);
        p.pixels[3 * k] = rest[entry + 2];
        p.pixels[3 * k + 1] = rest[entry + 1];
        p.pixels[3 * k + 2] = rest[entry];
    }
    write_bytes(p.path, tga_header(1, 256, 24, width, height, 8), rest);
    p.file_size = 18 + static_cast<std::int64_t>(rest.size());
    return p;
}

// A picture as icons, interface graphics and screenshots give them, run-length
// encoded in packets of 1 to 16 pixels, about half of them runs (each row on its
// own, as the usual encoders keep them), at 8 bits grey or 24 or 32 bits colour,
// its file bytes in memory for tga_decode_memory; and the same picture
// uncompressed.
ShortPackets make_short_packets(const std::string& dir, int width, int height, int bits) {
    const int bytes = bits / 8;
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string name = std::to_string(width) + "_short_" + std::to_string(bits);
    Picture p = new_picture(dir, size + " short packets " + std::to_string(bits) + "-bit", name, width, height, bits);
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

    Picture q = new_picture(dir, p.label + ", uncompressed", name + "_plain", width, height, bits);
    std::memcpy(q.pixels, p.pixels, static_cast<std::size_t>(p.pixel_bytes));
    write_bytes(q.path, tga_header(type, 0, 0, width, height, bits), file_order);
    q.file_size = 18 + p.pixel_bytes;
    load_file_bytes(p);
    return {p, q};
}

SmallFiles make_small_files(const std::string& dir, int side) {
    ShortPackets short_packets = make_short_packets(dir, side, side, 24);
    // The uncompressed twin is not needed: the plain picture is that.
    unlink(short_packets.uncompressed.path.c_str());
    std::free(short_packets.uncompressed.pixels);
    return {make_plain(dir, side, side, 24, " uncompressed"), short_packets.packets, make_mapped(dir, side, side)};
}

}  // namespace

Pictures make_pictures() {
    Pictures pictures;
    const std::string& dir = pictures.dir = bench_make_dir("bench");
    pictures.large8 = make_plain(dir, 8192, 8192, 8);
    pictures.large24 = make_plain(dir, 8192, 8192, 24);
    pictures.large32 = make_plain(dir, 8192, 8192, 32);
    pictures.small24 = make_plain(dir, 256, 256, 24);
    pictures.photo = make_photo(dir, 8192, 8192);
    pictures.mapped = make_mapped(dir, 8192, 8192);
    for (int side : {512, 8192}) {
        for (int bits : {8, 24, 32}) pictures.short_packets.push_back(make_short_packets(dir, side, side, bits));
    }
    pictures.small32 = make_small_files(dir, 32);
    pictures.small128 = make_small_files(dir, 128);
    pictures.kinds = make_writer_pictures(dir, pictures.photo);
    return pictures;
}

std::vector<const Picture*> all_pictures(const Pictures& pictures) {
    std::vector<const Picture*> all = {&pictures.large8,  &pictures.large24, &pictures.large32,
                                       &pictures.small24, &pictures.photo,   &pictures.mapped};
    for (const ShortPackets& s : pictures.short_packets) {
        all.push_back(&s.packets);
        all.push_back(&s.uncompressed);
    }
    for (const SmallFiles* files : {&pictures.small32, &pictures.small128}) {
        all.push_back(&files->uncompressed);
        all.push_back(&files->packets);
        all.push_back(&files->mapped);
    }
    const WriterPictures& k = pictures.kinds;
    for (const Picture* p :
         {&k.alternating, &k.noise, &k.long_runs, &k.alternating256, &k.noise256, &k.long_runs256, &k.photo256}) {
        all.push_back(p);
    }
    return all;
}

const ShortPackets& short_packets_of(const Pictures& pictures, int side, int bits) {
    for (const ShortPackets& s : pictures.short_packets) {
        if (s.packets.width == side && s.packets.bits == bits) return s;
    }
    bench_fail("no short-packet picture", std::to_string(side) + " " + std::to_string(bits));
}

void remove_pictures(Pictures& pictures) {
    for (const Picture* p : all_pictures(pictures)) {
        unlink(p->path.c_str());
        unlink(p->out_path.c_str());
        std::free(p->pixels);
        std::free(p->file_bytes);
    }
    rmdir(pictures.dir.c_str());
}
