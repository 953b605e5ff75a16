// Files written by other tools: ImageMagick, Pillow and netpbm each write a TGA
// of a picture made here, decode it again themselves, and the reader must agree
// with that decoding. These tools disagree on row order, ID fields and which
// header bits they set, so this is the reader's strongest test. The decoder
// meets the same tools on the files the viewer's reader refuses (run-length
// encoded, colour-mapped, grey and alpha), with stb_image as a third opinion.

#include "stb_peer.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr int WIDTH = 37;   // odd, so rows have no natural alignment
constexpr int HEIGHT = 23;  // and not square

// Top row first, as netpbm files hold it; every pixel different from its
// neighbours and from its mirror images.
Bytes picture(int channels) {
    Bytes out;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const int values[4] = {x * 7, y * 11, (x * y + 3 * x) & 255, 40 + x + y * WIDTH};
            if (channels <= 2) {
                out.push_back(static_cast<std::uint8_t>((x * 5 + y * 9) & 255));
                if (channels == 2) out.push_back(static_cast<std::uint8_t>(values[3] & 255));
                continue;
            }
            for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::uint8_t>(values[c] & 255));
        }
    return out;
}

void write_netpbm(const std::string& path, int channels) {
    std::ostringstream header;
    if (channels == 1) header << "P5\n" << WIDTH << ' ' << HEIGHT << "\n255\n";
    if (channels == 3) header << "P6\n" << WIDTH << ' ' << HEIGHT << "\n255\n";
    if (channels == 2 || channels == 4)
        header << "P7\nWIDTH " << WIDTH << "\nHEIGHT " << HEIGHT << "\nDEPTH " << channels << "\nMAXVAL 255\nTUPLTYPE "
               << (channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") << "\nENDHDR\n";
    const std::string text = header.str();
    Bytes bytes(text.begin(), text.end());
    const Bytes pixels = picture(channels);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    write_file(path, bytes);
}

// The same picture as bare bytes, for Pillow, which does not read every netpbm form.
void write_raw(const std::string& path, int channels) { write_file(path, picture(channels)); }

// The pixel bytes of a binary PGM or PPM: after magic, width, height and maxval,
// and the single white-space character that ends the header.
Bytes netpbm_pixels(const Bytes& file) {
    int fields = 0;
    std::size_t i = 0;
    while (i < file.size() && fields < 4) {
        while (i < file.size() && std::isspace(file[i])) ++i;
        while (i < file.size() && !std::isspace(file[i])) ++i;
        ++fields;
    }
    return Bytes(file.begin() + static_cast<long>(i + 1), file.end());
}

int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

struct Peer {
    const char* name;
    int channels;        // of the picture handed to the tool
    const char* write;   // makes {out} from {in}
    const char* decode;  // the same tool's decoding of {out} to {raw}, top row first
    int status;          // what tga_load must say
    std::uint8_t bits;
};

const char* const IM_DECODE_RGB = "/usr/bin/convert {out} -auto-orient -depth 8 rgb:{raw}";
const char* const PIL = "/usr/bin/python3 -c \"import sys; from PIL import Image; ";
const std::string PIL_DECODE =
    std::string(PIL) + "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).tobytes())\" {out} {raw}";

const char* pillow_mode(int channels) {
    return channels == 1 ? "L" : channels == 2 ? "LA" : channels == 3 ? "RGB" : "RGBA";
}

// Puts the scratch files' paths into a command; {mode} and {magick} name the
// form of `bits` bits, as Pillow and ImageMagick call it.
std::string fill(std::string text, const std::string& dir, int channels, int bits = 0) {
    const char* const mode = pillow_mode(channels);
    const std::pair<std::string, std::string> keys[] = {
        {"{in}", dir + "/in.pnm"},
        {"{in.raw}", dir + "/in.raw " + mode + " " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT)},
        {"{out}", dir + "/out.tga"},
        {"{raw}", dir + "/decoded.raw"},
        {"{mode}", pillow_mode(bits / 8)},
        {"{magick}", bits == 8    ? "gray"
                     : bits == 24 ? "rgb"
                                  : "rgba"},
    };
    for (const auto& [key, value] : keys)
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

TEST(Peers, ReaderAgreesWithEachToolsOwnDecoding) {
    const std::string pil_save =
        std::string(PIL) +
        "a = sys.argv; Image.frombytes(a[2], (int(a[3]), int(a[4])), open(a[1], 'rb').read()).save(a[5], 'TGA'";
    const std::string pil_plain = pil_save + ")\" {in.raw} {out}";
    const std::string pil_top_with_id = pil_save + ", id_section=b'made by a test', orientation=1)\" {in.raw} {out}";
    const std::string pil_rle = pil_save + ", compression='tga_rle')\" {in.raw} {out}";
    const Peer peers[] = {
        {"ImageMagick, 24-bit", 3, "/usr/bin/convert {in} -compress none {out}", IM_DECODE_RGB, TGA_OK, 24},
        {"ImageMagick, 24-bit top-down", 3, "/usr/bin/convert {in} -compress none -orient TopLeft {out}", IM_DECODE_RGB,
         TGA_OK, 24},
        {"ImageMagick, 32-bit with alpha", 4, "/usr/bin/convert {in} -compress none {out}",
         "/usr/bin/convert {out} -auto-orient -depth 8 rgba:{raw}", TGA_OK, 32},
        {"ImageMagick, grey", 1, "/usr/bin/convert {in} -compress none {out}",
         "/usr/bin/convert {out} -auto-orient -depth 8 gray:{raw}", TGA_OK, 8},
        {"ImageMagick, run-length encoded", 3, "/usr/bin/convert {in} -compress RLE {out}", nullptr, TGA_ERR_TYPE, 24},
        {"Pillow, 24-bit", 3, pil_plain.c_str(), PIL_DECODE.c_str(), TGA_OK, 24},
        {"Pillow, 32-bit with alpha", 4, pil_plain.c_str(), PIL_DECODE.c_str(), TGA_OK, 32},
        {"Pillow, grey", 1, pil_plain.c_str(), PIL_DECODE.c_str(), TGA_OK, 8},
        {"Pillow, top-down with an ID field", 3, pil_top_with_id.c_str(), PIL_DECODE.c_str(), TGA_OK, 24},
        {"Pillow, run-length encoded", 3, pil_rle.c_str(), nullptr, TGA_ERR_TYPE, 24},
        // netpbm names the image in an ID field and writes the top row first.
        {"netpbm, 24-bit", 3, "pamtotga -rgb -norle {in} > {out}", "tgatoppm {out} > {raw}", TGA_OK, 24},
        {"netpbm, grey", 1, "pamtotga -mono -norle {in} > {out}", "tgatoppm {out} | ppmtopgm > {raw}", TGA_OK, 8},
        {"netpbm, colour-mapped", 1, "pamtotga -cmap -norle {in} > {out}", nullptr, TGA_ERR_COLORMAP, 8},
    };
    for (const Peer& peer : peers) {
        SCOPED_TRACE(peer.name);
        const std::string dir = scratch_dir();
        write_netpbm(dir + "/in.pnm", peer.channels);
        write_raw(dir + "/in.raw", peer.channels);
        const std::string write = fill(peer.write, dir, peer.channels);
        ASSERT_EQ(run(write), 0) << write;

        TgaImage* image = tga_load((dir + "/out.tga").c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, peer.status);
        EXPECT_EQ(image->bits_per_pixel, peer.bits);
        EXPECT_EQ(image->width, WIDTH);
        EXPECT_EQ(image->height, HEIGHT);
        if (peer.decode && image->status == TGA_OK) {
            const std::string decode = fill(peer.decode, dir, peer.channels);
            ASSERT_EQ(run(decode), 0) << decode;
            Bytes decoded = read_file(dir + "/decoded.raw");
            if (std::string(peer.decode).find("tgatoppm") != std::string::npos) decoded = netpbm_pixels(decoded);
            const int row_bytes = WIDTH * peer.bits / 8;
            ASSERT_EQ(decoded.size(), static_cast<std::size_t>(row_bytes * HEIGHT));
            // The tools decode top row first; memory holds the bottom row first.
            EXPECT_EQ(Bytes(image->pixels, image->pixels + decoded.size()), rows_reversed(decoded, row_bytes));
        }
        tga_free(image);
    }
}

// The header fields that say what kind of file a tool wrote.
struct Written {
    int image_type, depth, descriptor;
};

Written written(const std::string& path) {
    const Bytes file = read_file(path);
    if (file.size() < 18) return {-1, -1, -1};
    return {file[2], file[16], file[17]};
}

// Every file the tools write of the picture decodes as the tool itself decodes
// it, pixel for pixel, and as stb_image does.
//
// What "as the tool decodes it" means for ImageMagick 6.9: it writes the rows top
// first while its header declares them bottom first (descriptor 0), and its own
// reader then takes the rows in file order, noting "Orientation: BottomLeft"
// without applying it, so a round trip through ImageMagick alone looks right. The
// file says otherwise, and the decoder, stb_image and Pillow follow what it says.
// The test therefore compares with ImageMagick's decoding under -auto-orient,
// which applies the declared origin, and also checks the fault itself on each
// such file: the plain decoding is the declared one upside down. On the files it
// writes with -orient TopLeft (declared and written top first) the two agree.
TEST(Peers, DecoderAgreesWithEachToolsOwnDecodingAndWithStb) {
    const std::string pil_save =
        std::string(PIL) +
        "a = sys.argv; im = Image.frombytes(a[2], (int(a[3]), int(a[4])), open(a[1], 'rb').read()); ";
    const std::string pil_end = "\" {in.raw} {out}";
    const std::string pil_rle = pil_save + "im.save(a[5], 'TGA', compression='tga_rle')" + pil_end;
    const std::string pil_rle_top = pil_save + "im.save(a[5], 'TGA', compression='tga_rle', orientation=1)" + pil_end;
    const std::string pil_palette = pil_save + "im.quantize(200).save(a[5], 'TGA', compression='tga_rle')" + pil_end;
    const std::string pil_palette_top =
        pil_save + "im.quantize(200).save(a[5], 'TGA', compression='tga_rle', orientation=1)" + pil_end;
    const std::string pil_decode =
        std::string(PIL) +
        "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('{mode}').tobytes())\" {out} {raw}";
    const std::string magick_decode = "/usr/bin/convert {out} -auto-orient -depth 8 {magick}:{raw}";
    const std::string magick_as_it_reads = "/usr/bin/convert {out} -depth 8 {magick}:{raw}";
    struct Case {
        const char* name;
        int channels;       // of the picture handed to the tool
        std::string write;  // makes {out} from {in}
        Written file;       // what the tool wrote
        int bits;           // what tga_decode must give
    } cases[] = {
        {"ImageMagick, run-length encoded", 3, "/usr/bin/convert {in} -compress RLE {out}", {10, 24, 0}, 24},
        {"ImageMagick, run-length encoded top-down",
         3,
         "/usr/bin/convert {in} -compress RLE -orient TopLeft {out}",
         {10, 24, 0x20},
         24},
        {"ImageMagick, run-length encoded with alpha", 4, "/usr/bin/convert {in} -compress RLE {out}", {10, 32, 8}, 32},
        {"ImageMagick, palette", 3, "/usr/bin/convert {in} -type Palette {out}", {1, 8, 0}, 24},
        {"ImageMagick, palette run-length encoded",
         3,
         "/usr/bin/convert {in} -type Palette -compress RLE {out}",
         {9, 8, 0},
         24},
        {"ImageMagick, grey", 1, "/usr/bin/convert {in} -type Grayscale -compress RLE {out}", {11, 8, 0}, 8},
        // ImageMagick stores grey with alpha as 32-bit colour.
        {"ImageMagick, grey with alpha", 2, "/usr/bin/convert {in} -compress RLE {out}", {10, 32, 8}, 32},
        {"Pillow, P", 3, pil_palette, {9, 8, 0}, 24},
        {"Pillow, P top-down", 3, pil_palette_top, {9, 8, 0x20}, 24},
        {"Pillow, L", 1, pil_rle, {11, 8, 0}, 8},
        {"Pillow, L top-down", 1, pil_rle_top, {11, 8, 0x20}, 8},
        {"Pillow, LA", 2, pil_rle, {11, 16, 8}, 32},
        {"Pillow, LA top-down", 2, pil_rle_top, {11, 16, 0x28}, 32},
        {"Pillow, RGB", 3, pil_rle, {10, 24, 0}, 24},
        {"Pillow, RGB top-down", 3, pil_rle_top, {10, 24, 0x20}, 24},
        {"Pillow, RGBA", 4, pil_rle, {10, 32, 8}, 32},
        {"Pillow, RGBA top-down", 4, pil_rle_top, {10, 32, 0x28}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratch_dir();
        write_netpbm(dir + "/in.pnm", c.channels);
        write_raw(dir + "/in.raw", c.channels);
        const std::string write = fill(c.write, dir, c.channels);
        ASSERT_EQ(run(write), 0) << write;
        const std::string out = dir + "/out.tga";
        const Written file = written(out);
        EXPECT_EQ(file.image_type, c.file.image_type);
        EXPECT_EQ(file.depth, c.file.depth);
        EXPECT_EQ(file.descriptor, c.file.descriptor);

        TgaImage* image = tga_decode(out.c_str());
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->status, TGA_OK);
        EXPECT_EQ(image->bits_per_pixel, c.bits);
        EXPECT_EQ(image->image_type, c.bits == 8 ? 3 : 2);
        ASSERT_EQ(image->width, WIDTH);
        ASSERT_EQ(image->height, HEIGHT);
        const int row_bytes = WIDTH * c.bits / 8;
        // Memory holds the bottom row first; the tools and stb give the top row first.
        const Bytes decoded = rows_reversed(Bytes(image->pixels, image->pixels + row_bytes * HEIGHT), row_bytes);
        tga_free(image);

        const bool magick = std::string(c.name).rfind("ImageMagick", 0) == 0;
        const std::string decode = fill(magick ? magick_decode : pil_decode, dir, c.channels, c.bits);
        ASSERT_EQ(run(decode), 0) << decode;
        EXPECT_EQ(read_file(dir + "/decoded.raw"), decoded) << "the tool's own decoding differs";
        EXPECT_EQ(stb_decode(out, c.bits / 8), decoded) << "stb_image's decoding differs";

        if (magick) {
            const std::string as_it_reads = fill(magick_as_it_reads, dir, c.channels, c.bits);
            ASSERT_EQ(run(as_it_reads), 0) << as_it_reads;
            const bool declared_top_first = (file.descriptor & 0x20) != 0;
            EXPECT_EQ(read_file(dir + "/decoded.raw"), declared_top_first ? decoded : rows_reversed(decoded, row_bytes))
                << "ImageMagick's fault is not the one this test knows";
        }
    }
}

// 15- and 16-bit pixels, which no tool here writes: a file built here with every
// 5-bit value in each channel and both values of the top bit. stb_image and
// Pillow (which reads 16 bits only) widen a channel as the decoder does, so their
// colours must be its colours byte for byte; neither keeps the 16-bit alpha bit,
// so the alpha that the decoder keeps when the descriptor counts one is checked
// against the bit itself.
TEST(Peers, FifteenAndSixteenBitColoursAreStbsAndPillows) {
    Bytes stored;
    std::vector<std::uint16_t> values;
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        const auto value = static_cast<std::uint16_t>((i * 40503u) ^ (i << 9));
        values.push_back(value);
        put16(stored, value);
    }
    struct Case {
        const char* name;
        std::uint8_t bits, descriptor;
        bool pillow_reads_it;
    } cases[] = {
        {"16-bit", 16, 0, true},
        {"16-bit, alpha bit counted", 16, 1, true},
        {"16-bit, alpha bit counted, top-down", 16, 0x21, true},
        {"15-bit", 15, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratch_dir(), path = dir + "/out.tga";
        TgaHeader h = header(2, WIDTH, HEIGHT, c.bits);
        h.descriptor = c.descriptor;
        write_file(path, tga_bytes(h, stored));
        const bool alpha = (c.descriptor & 0x0f) != 0;
        const int bytes = alpha ? 4 : 3;

        TgaImage* image = tga_decode(path.c_str());
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->status, TGA_OK);
        ASSERT_EQ(image->bits_per_pixel, 8 * bytes);
        // Top row first, as the peers give it; the colours alone.
        const Bytes decoded =
            rows_reversed(Bytes(image->pixels, image->pixels + WIDTH * HEIGHT * bytes), WIDTH * bytes);
        tga_free(image);
        Bytes colours;
        for (std::size_t i = 0; i < decoded.size(); i += bytes) {
            colours.insert(colours.end(), decoded.begin() + static_cast<long>(i),
                           decoded.begin() + static_cast<long>(i) + 3);
            if (!alpha) continue;
            // The file's pixel that landed here: in file order, top-down or not.
            const std::size_t k = i / bytes, row = k / WIDTH, column = k % WIDTH;
            const std::size_t file_row = (c.descriptor & 0x20) ? row : HEIGHT - 1 - row;
            const std::uint16_t value = values[file_row * WIDTH + column];
            EXPECT_EQ(decoded[i + 3], (value & 0x8000) ? 255 : 0) << "pixel " << k;
        }

        EXPECT_EQ(stb_decode(path, 3), colours) << "stb_image's decoding differs";
        if (c.pillow_reads_it) {
            const std::string decode =
                std::string(PIL) +
                "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" " + path + " " +
                dir + "/decoded.raw";
            ASSERT_EQ(run(decode), 0) << decode;
            EXPECT_EQ(read_file(dir + "/decoded.raw"), colours) << "Pillow's decoding differs";
        }
    }
}

// And the other way: what the writer stores, the tools decode as the same picture.
TEST(Peers, ToolsDecodeWhatTheWriterStores) {
    for (int bytes_per_pixel : {1, 3, 4}) {
        SCOPED_TRACE(bytes_per_pixel);
        const std::string dir = scratch_dir();
        const Bytes memory = f_picture(bytes_per_pixel);
        ASSERT_EQ(tga_write((dir + "/out.tga").c_str(), F_WIDTH, F_HEIGHT,
                            static_cast<std::uint8_t>(8 * bytes_per_pixel), malloc_copy(memory)),
                  TGA_OK);
        const std::string decode = fill(PIL_DECODE, dir, bytes_per_pixel);
        ASSERT_EQ(run(decode), 0) << decode;
        EXPECT_EQ(read_file(dir + "/decoded.raw"), rows_reversed(memory, F_WIDTH * bytes_per_pixel));
    }
}

}  // namespace
