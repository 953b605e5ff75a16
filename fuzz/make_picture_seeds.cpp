// Writes the picture readers' seed corpus: make_picture_seeds DIR fills DIR with
// small PNG, JPEG and WebP pictures written by libpng, libjpeg-turbo and libwebp
// themselves (grey, grey and alpha, colour, colour and alpha, a palette, 16-bit
// channels; baseline, progressive, grey, inks and EXIF orientations; lossy and
// lossless), each also cut short, so that a run starts from every reader's paths;
// and the bombs, small files that declare huge pictures: a PNG of 32767 x 32767
// 1-bit palette indices with transparent entries (4 bytes a pixel decoded), a
// baseline, a progressive and an arithmetic-coded JPEG whose frame declares
// 32767 x 32767 over the data of a few blocks, and a lossless WebP of 16383 x 16383 pixels of one colour
// in a few dozen bytes.

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <webp/encode.h>
#include <cstddef>
#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The two sides differ, so a picture turned by an orientation of 5 to 8 shows its swap in the
// decoded size: 7 by 5 becomes 5 by 7.
constexpr int WIDTH = 7;
constexpr int HEIGHT = 5;

// Set once by main before the first seed, because put builds each path from it.
std::string directory;

// Writes each picture twice: whole under its name, then its first half under the name with "-cut".
// The directory must already exist, since a failed fopen ends the program with status 1.
void put(const std::string& name, const Bytes& bytes) {
    for (const bool whole : {true, false}) {
        const std::string path = directory + "/" + name + (whole ? "" : "-cut");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) std::exit(1);
        // The half is rounded down, so 101 bytes leave 50 in the cut file.
        std::fwrite(bytes.data(), 1, whole ? bytes.size() : bytes.size() / 2, out);
        if (std::fclose(out) != 0) std::exit(1);
    }
}

// An asymmetric picture of `channels` samples a pixel (`bytes_per_sample` each).
Bytes picture(int channels, int bytes_per_sample = 1) {
    // Here c counts bytes, not samples, so the two bytes of a 16-bit sample differ as well. Sums
    // wrap at 256: x = 1, y = 2, c = 1 gives 37 + 182 + 53 + 14 = 286, stored as 30.
    Bytes pixels;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            for (int c = 0; c < channels * bytes_per_sample; ++c)
                pixels.push_back(static_cast<std::uint8_t>(x * 37 + y * 91 + c * 53 + x * y * 7));
    return pixels;
}

// A colour map is taken as four bytes an entry, so 64 bytes make 16 entries; without one, pixels
// holds the samples themselves.
void png_seed(const char* name, png_uint_32 format, const Bytes& pixels, const Bytes& colour_map = {}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = WIDTH;
    image.height = HEIGHT;
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colour_map.size() / 4);
    png_alloc_size_t size = 0;
    const void* map = colour_map.empty() ? nullptr : colour_map.data();
    // With a null buffer libpng only reports the size needed; the second call, given the same
    // arguments, does the writing. A row stride of 0 means rows packed without padding.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) std::exit(1);
    Bytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, map)) std::exit(1);
    bytes.resize(size);
    put(name, bytes);
}

// EXIF data of one tag, Orientation, little-endian: "Exif\0\0", the TIFF header,
// and IFD0 with its one entry.
Bytes exif_orientation(int orientation) {
    // Offsets count from "II", so the 8 puts IFD0 right after the TIFF header. The entry is tag
    // 0x0112, type 3 (a 16-bit value), count 1; the last four zeros say that no further IFD
    // follows.
    return {'E', 'x',  'i',  'f', 0,
            0,   'I',  'I',  42,  0,
            8,   0,    0,    0,   1,
            0,   0x12, 0x01, 3,   0,
            1,   0,    0,    0,   static_cast<std::uint8_t>(orientation),
            0,   0,    0,    0,   0,
            0,   0};
}

void jpeg_seed(const char* name, int components, J_COLOR_SPACE space, bool progressive, int orientation = 0,
               bool arithmetic = false) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &out, &size);
    encoder.image_width = WIDTH;
    encoder.image_height = HEIGHT;
    encoder.input_components = components;
    encoder.in_color_space = space;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    if (progressive) jpeg_simple_progression(&encoder);
    encoder.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&encoder, TRUE);
    if (orientation != 0) {
        const Bytes exif = exif_orientation(orientation);
        jpeg_write_marker(&encoder, JPEG_APP0 + 1, exif.data(), static_cast<unsigned int>(exif.size()));
    }
    Bytes pixels = picture(components);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW row = pixels.data() + encoder.next_scanline * WIDTH * components;
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    put(name, Bytes(out, out + size));
    jpeg_destroy_compress(&encoder);
    std::free(out);
}

void webp_seed(const char* name, bool alpha, bool lossless) {
    const Bytes pixels = picture(alpha ? 4 : 3);
    std::uint8_t* out = nullptr;
    const int stride = WIDTH * (alpha ? 4 : 3);
    const std::size_t size = alpha ? (lossless ? WebPEncodeLosslessRGBA(pixels.data(), WIDTH, HEIGHT, stride, &out)
                                               : WebPEncodeRGBA(pixels.data(), WIDTH, HEIGHT, stride, 80, &out))
                                   : (lossless ? WebPEncodeLosslessRGB(pixels.data(), WIDTH, HEIGHT, stride, &out)
                                               : WebPEncodeRGB(pixels.data(), WIDTH, HEIGHT, stride, 80, &out));
    // The encoders return 0 on failure; on success out belongs to the caller until WebPFree.
    if (size == 0) std::exit(1);
    put(name, Bytes(out, out + size));
    WebPFree(out);
}

// The sides a bomb declares: the most the readers take, and WebP's most.
constexpr std::uint32_t BOMB_SIDE = 32767;
constexpr int WEBP_BOMB_SIDE = 16383;

void png_write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void png_flush(png_structp /*png*/) {}

// 32767 x 32767 1-bit indices, all 0, into a palette of two entries whose first
// is transparent, deflated as hard as zlib does: about 134 KB.
void png_bomb(const char* name) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) std::exit(1);
    Bytes bytes;
    png_set_write_fn(png, &bytes, png_write_bytes, png_flush);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, BOMB_SIDE, BOMB_SIDE, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 2);
    png_byte transparent = 0;
    png_set_tRNS(png, info, &transparent, 1, nullptr);
    png_write_info(png, info);
    Bytes row((BOMB_SIDE + 7) / 8, 0);
    for (std::uint32_t y = 0; y < BOMB_SIDE; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    put(name, bytes);
}

// A small JPEG whose frame header (SOF0 or SOF2) declares 32767 x 32767 pixels.
void jpeg_bomb(const char* name, const char* from) {
    std::FILE* in = std::fopen((directory + "/" + from).c_str(), "rb");
    if (!in) std::exit(1);
    Bytes bytes(65536);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
        // SOF0 (baseline), SOF2 (progressive), SOF9 (arithmetic).
        if (bytes[i] != 0xff || (bytes[i + 1] != 0xc0 && bytes[i + 1] != 0xc2 && bytes[i + 1] != 0xc9)) continue;
        // FF Cn, a length of 2 bytes, the precision, then the height and width.
        for (const std::size_t at : {i + 5, i + 7}) {
            bytes[at] = static_cast<std::uint8_t>(BOMB_SIDE >> 8);
            bytes[at + 1] = static_cast<std::uint8_t>(BOMB_SIDE & 0xff);
        }
        put(name, bytes);
        return;
    }
    std::exit(1);
}

// A lossless WebP of one colour, whose pixels take no bits, that declares
// 16383 x 16383 of them: the VP8L header's 14-bit sides changed, the rest as
// libwebp wrote it.
void webp_bomb(const char* name) {
    const Bytes pixels(4 * 64 * 64, 0x80);
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(pixels.data(), 64, 64, 4 * 64, &out);
    if (size == 0) std::exit(1);
    Bytes bytes(out, out + size);
    WebPFree(out);
    // "RIFF", its size, "WEBP", "VP8L", the chunk's size, the signature 0x2f, then
    // width - 1 and height - 1 in 14 bits each, little-endian, the alpha bit, the version.
    constexpr std::size_t SIDES_AT = 21;
    if (bytes.size() < SIDES_AT + 4 || std::memcmp(bytes.data() + 12, "VP8L", 4) != 0) std::exit(1);
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = bits << 8 | bytes[SIDES_AT + static_cast<std::size_t>(i)];
    bits = (bits & ~((std::uint32_t{1} << 28) - 1)) | std::uint32_t(WEBP_BOMB_SIDE - 1) |
           std::uint32_t(WEBP_BOMB_SIDE - 1) << 14;
    for (int i = 0; i < 4; ++i)
        bytes[SIDES_AT + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    put(name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture_seeds DIR\n");
        return 2;
    }
    directory = argv[1];
    png_seed("grey.png", PNG_FORMAT_GRAY, picture(1));
    png_seed("grey-alpha.png", PNG_FORMAT_GA, picture(2));
    png_seed("colour.png", PNG_FORMAT_RGB, picture(3));
    png_seed("colour-alpha.png", PNG_FORMAT_RGBA, picture(4));
    png_seed("colour-alpha-16.png", PNG_FORMAT_LINEAR_RGB_ALPHA, picture(4, 2));
    Bytes map;
    for (int i = 0; i < 16; ++i) map.insert(map.end(), {std::uint8_t(i * 16), std::uint8_t(255 - i * 9), 40, 200});
    Bytes indices = picture(1);
    for (std::uint8_t& index : indices) index %= 16;
    png_seed("palette.png", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, indices, map);
    jpeg_seed("baseline.jpg", 3, JCS_RGB, false);
    jpeg_seed("progressive.jpg", 3, JCS_RGB, true);
    jpeg_seed("grey.jpg", 1, JCS_GRAYSCALE, false);
    jpeg_seed("inks.jpg", 4, JCS_CMYK, false);
    jpeg_seed("turned-6.jpg", 3, JCS_RGB, false, 6);
    jpeg_seed("turned-3.jpg", 3, JCS_RGB, true, 3);
    jpeg_seed("arithmetic.jpg", 3, JCS_RGB, false, 0, true);
    webp_seed("lossy.webp", false, false);
    webp_seed("lossy-alpha.webp", true, false);
    webp_seed("lossless.webp", false, true);
    webp_seed("lossless-alpha.webp", true, true);
    png_bomb("bomb.png");
    jpeg_bomb("bomb.jpg", "baseline.jpg");
    jpeg_bomb("bomb-progressive.jpg", "progressive.jpg");
    jpeg_bomb("bomb-arithmetic.jpg", "arithmetic.jpg");
    webp_bomb("bomb.webp");
    return 0;
}
