// Writes the picture readers' seed corpus: make_picture_seeds DIR fills DIR with
// small PNG, JPEG and WebP pictures written by libpng, libjpeg-turbo and libwebp
// themselves (grey, grey and alpha, colour, colour and alpha, a palette, 16-bit
// channels; baseline, progressive, grey, inks and EXIF orientations; lossy and
// lossless), each also cut short, so that a run starts from every reader's paths.

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <webp/encode.h>
#include <cstddef>
#include <cstdio>

#include <cstdint>
#include <cstdlib>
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

// An orientation of 0 writes no EXIF marker at all.
void jpeg_seed(const char* name, int components, J_COLOR_SPACE space, bool progressive, int orientation = 0) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0, libjpeg allocates the buffer and grows it as needed; the
    // caller must free it.
    jpeg_mem_dest(&encoder, &out, &size);
    encoder.image_width = WIDTH;
    encoder.image_height = HEIGHT;
    encoder.input_components = components;
    encoder.in_color_space = space;
    // The defaults depend on in_color_space, so it is set first; quality and progression come
    // after, or this call would overwrite them.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    if (progressive) jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    // libjpeg takes extra markers only between the start of compression and the first scanline.
    if (orientation != 0) {
        const Bytes exif = exif_orientation(orientation);
        jpeg_write_marker(&encoder, JPEG_APP0 + 1, exif.data(), static_cast<unsigned int>(exif.size()));
    }
    Bytes pixels = picture(components);
    while (encoder.next_scanline < encoder.image_height) {
        // jpeg_write_scanlines advances next_scanline, which ends the loop. With three components,
        // row 3 starts at byte 3 * 7 * 3 = 63.
        JSAMPROW row = pixels.data() + encoder.next_scanline * WIDTH * components;
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    // Finishing flushes the last data and settles out and size, so neither may be read earlier.
    jpeg_finish_compress(&encoder);
    put(name, Bytes(out, out + size));
    jpeg_destroy_compress(&encoder);
    // Destroying the encoder does not release the output buffer.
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
    // Keeps each index inside the 16-entry map: 37 becomes 5.
    for (std::uint8_t& index : indices) index %= 16;
    png_seed("palette.png", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, indices, map);
    jpeg_seed("baseline.jpg", 3, JCS_RGB, false);
    jpeg_seed("progressive.jpg", 3, JCS_RGB, true);
    jpeg_seed("grey.jpg", 1, JCS_GRAYSCALE, false);
    jpeg_seed("inks.jpg", 4, JCS_CMYK, false);
    // Orientation 6 is a quarter turn and swaps the sides; 3, below, is a half turn and keeps
    // them.
    jpeg_seed("turned-6.jpg", 3, JCS_RGB, false, 6);
    jpeg_seed("turned-3.jpg", 3, JCS_RGB, true, 3);
    webp_seed("lossy.webp", false, false);
    webp_seed("lossy-alpha.webp", true, false);
    webp_seed("lossless.webp", false, true);
    webp_seed("lossless-alpha.webp", true, true);
    return 0;
}
