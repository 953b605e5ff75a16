// Writes the fuzz targets' seed corpus: make_seeds DIR fills DIR/read with TGA
// files, of each depth, bottom-up and top-down, with an ID field and a colour map,
// truncated and with hostile sizes, and DIR/write with inputs for the writer's
// target. The genuine files come from tga_write itself, the rest from the tests'
// byte-level builder, so the corpus holds nothing made elsewhere.

#include "tga.h"
#include "tga_fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

TgaHeader header(std::uint8_t type, int width, int height, std::uint8_t bits, std::uint8_t descriptor = 0) {
    TgaHeader h;
    h.image_type = type;
    h.width = static_cast<std::uint16_t>(width);
    h.height = static_cast<std::uint16_t>(height);
    h.bits = bits;
    h.descriptor = descriptor;
    return h;
}

// The F picture in file order, as a file of `bytes_per_pixel` would hold it.
Bytes f_file_pixels(int bytes_per_pixel, bool top_first) {
    const Bytes pixels = swapped(f_picture(bytes_per_pixel), bytes_per_pixel);
    return top_first ? rows_reversed(pixels, F_WIDTH * bytes_per_pixel) : pixels;
}

void write_read_seeds(const std::string& dir) {
    // Files of the writer itself.
    for (int bytes_per_pixel : {1, 3, 4}) {
        const std::string path = dir + "/written-" + std::to_string(8 * bytes_per_pixel) + ".tga";
        tga_write(path.c_str(), F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(8 * bytes_per_pixel),
                  malloc_copy(f_picture(bytes_per_pixel)));
    }
    tga_write((dir + "/written-16.tga").c_str(), 3, 2, 16, malloc_copy(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    tga_write((dir + "/written-empty.tga").c_str(), 0, 0, 24, nullptr);

    TgaHeader with_id = header(2, F_WIDTH, F_HEIGHT, 24);
    with_id.id_length = 9;
    Bytes id_then_pixels{'t', 'e', 'x', 't', 'u', 'r', 'e', 'n', '!'};
    const Bytes f24 = f_file_pixels(3, false);
    id_then_pixels.insert(id_then_pixels.end(), f24.begin(), f24.end());

    TgaHeader with_map = header(2, F_WIDTH, F_HEIGHT, 24);
    with_map.colour_map_type = 1;
    with_map.colour_map_length = 3;
    with_map.colour_map_bits = 15;  // two bytes an entry
    Bytes map_then_pixels(6, 'm');
    map_then_pixels.insert(map_then_pixels.end(), f24.begin(), f24.end());

    TgaHeader id_255 = header(2, 2, 2, 24);
    id_255.id_length = 255;

    Bytes with_footer = f24;
    const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    with_footer.insert(with_footer.end(), footer, footer + sizeof footer);

    const Bytes full = tga_bytes(header(2, F_WIDTH, F_HEIGHT, 24), f24);
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"top-down-8", tga_bytes(header(3, F_WIDTH, F_HEIGHT, 8, 0x20), f_file_pixels(1, true))},
        {"top-down-24", tga_bytes(header(2, F_WIDTH, F_HEIGHT, 24, 0x20), f_file_pixels(3, true))},
        {"top-down-32-alpha", tga_bytes(header(2, F_WIDTH, F_HEIGHT, 32, 0x28), f_file_pixels(4, true))},
        {"grey-type-24", tga_bytes(header(3, F_WIDTH, F_HEIGHT, 24), f24)},
        {"depth-15", tga_bytes(header(2, 3, 1, 15), Bytes{0x1f, 0x00, 0xe0, 0x03, 0x00, 0x7c})},
        {"depth-7-empty", tga_bytes(header(3, 4, 4, 7))},
        {"depth-255", tga_bytes(header(2, 1, 2, 255), Bytes(62, 0x5a))},
        {"id-field", tga_bytes(with_id, id_then_pixels)},
        {"colour-map-carried", tga_bytes(with_map, map_then_pixels)},
        {"footer", tga_bytes(header(2, F_WIDTH, F_HEIGHT, 24), with_footer)},
        {"truncated-pixels", Bytes(full.begin(), full.begin() + 18 + 50)},
        {"truncated-header", Bytes(full.begin(), full.begin() + 10)},
        {"id-255-short", tga_bytes(id_255, Bytes(12, 'i'))},
        {"empty", {}},
        {"colour-mapped", tga_bytes(header(1, 1, 1, 8), Bytes(1))},
        {"rle-true-colour", tga_bytes(header(10, 1, 1, 24), Bytes(4))},
        {"negative-width", tga_bytes(header(2, 0x8001, 7, 32))},
        {"claims-4-gib", tga_bytes(header(2, 32767, 32767, 32))},
    };
    for (const auto& seed : seeds) write_file(dir + "/" + seed.name + ".tga", seed.bytes);
}

// The writer's target reads: width and height (16 bits each, little-endian), the
// depth, then the pixels.
Bytes write_input(int width, int height, std::uint8_t bits, const Bytes& pixels) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(width));
    put16(out, static_cast<std::uint16_t>(height));
    out.push_back(bits);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

void write_write_seeds(const std::string& dir) {
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"f-8", write_input(F_WIDTH, F_HEIGHT, 8, f_picture(1))},
        {"f-24", write_input(F_WIDTH, F_HEIGHT, 24, f_picture(3))},
        {"f-32", write_input(F_WIDTH, F_HEIGHT, 32, f_picture(4))},
        {"depth-16", write_input(3, 1, 16, Bytes{1, 2, 3, 4, 5, 6})},
        {"depth-255", write_input(1, 1, 255, Bytes(31, 7))},
        {"depth-7", write_input(2, 1, 7, {})},
        {"empty", write_input(0, 0, 24, {})},
        {"negative-height", write_input(2, -2, 24, Bytes(12, 1))},
        {"too-few-pixels", write_input(100, 100, 32, Bytes(40, 2))},
    };
    for (const auto& seed : seeds) write_file(dir + "/" + seed.name, seed.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const std::string& sub : {dir, dir + "/read", dir + "/write"}) mkdir(sub.c_str(), 0755);
    write_read_seeds(dir + "/read");
    write_write_seeds(dir + "/write");
    return 0;
}
