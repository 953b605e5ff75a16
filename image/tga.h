// tga.h - uncompressed TGA files to and from a plain in-memory record.
//
//     TgaImage* image = tga_load("textur.tga");
//     if (image && image->status == TGA_OK)
//         show(image->pixels, image->width, image->height, image->bits_per_pixel);
//     tga_free(image);                        // also fine when image is null
//     tga_write("out.tga", w, h, 24, pixels); // takes over pixels (malloc'd)
//
// Reads true-colour (type 2) and grey-scale (type 3) files of any depth; refuses
// colour-mapped (type 1) and run-length encoded (types 9, 10, 11) ones. Writes the
// same two types. Nothing is printed: every outcome is a status code.
//
// Pixel layout in memory: rows one after another, the bottom row first (the order
// in which OpenGL takes texture data and returns pixels read back), no padding.
// A pixel of 3 or 4 bytes is R, G, B (then A); the file holds B, G, R (then A).
// Pixels of 1 or 2 bytes are kept exactly as the file holds them.
//
// Memory: beside its input and its result, no operation holds more than 116 KiB of
// scratch (the reader's stream and skip buffers, 8 KiB on the stack; the writer's
// staging buffer for one 112 KiB piece of the file, 116 KiB).
// Pixel buffers come from aligned_alloc (on a 64-byte boundary; after tga_to_grey,
// from realloc): free releases them.

#ifndef TEXTUREN_IMAGE_TGA_H
#define TEXTUREN_IMAGE_TGA_H

#include <cstdint>

// Status codes: 0 for success, negative for failure. tga_status_text names them.
constexpr int TGA_OK = 0;
constexpr int TGA_ERR_TYPE = -1;      // not a type we read, or sizes that cannot be right
constexpr int TGA_ERR_MEMORY = -2;    // the pixel buffer could not be allocated
constexpr int TGA_ERR_COLORMAP = -3;  // colour-mapped (type 1)
constexpr int TGA_ERR_READ = -4;      // the file is shorter than it says, or reading failed
constexpr int TGA_ERR_OPEN = -5;      // the file could not be opened or created
constexpr int TGA_ERR_WRITE = -6;     // writing or closing the file failed (a full disk)

// One picture in memory. Fields a load did not reach stay zero.
struct TgaImage {
    std::int32_t status;          // result of tga_load: TGA_OK or a negative code
    std::uint8_t image_type;      // TGA image type from the header: 2 true-colour, 3 grey-scale
    std::uint8_t bits_per_pixel;  // depth from the header; bytes per pixel is this / 8
    std::int16_t width;           // pixels per row
    std::int16_t height;          // number of rows
    std::uint8_t* pixels;         // width * height * bytes-per-pixel bytes, from malloc; or null
};

// Loads the file at `path` (opened as given, so relative to the working directory).
// Returns a new record, owned by the caller and released with tga_free, whose
// `status` tells the outcome; returns null only when the record itself cannot be
// allocated. A refused file keeps the header fields that were read, so a caller can
// say why. `pixels` is set only on TGA_OK, and then holds every byte of the image.
//   TGA_ERR_OPEN      null path, or the file cannot be opened
//   TGA_ERR_COLORMAP  image type 1
//   TGA_ERR_TYPE      image type other than 1, 2, 3 (an empty file has type 0), or a
//                     width or height above 32767 (negative in the signed field)
//   TGA_ERR_READ      the header, ID field, colour map or pixel data ends early, or a
//                     read fails; checked before allocating, so a tiny file cannot
//                     claim gigabytes
//   TGA_ERR_MEMORY    the pixel buffer cannot be allocated
// Bytes after the pixel data (footers, extension areas) are ignored. A file whose
// descriptor says "top row first" has its rows reversed into the bottom-first order.
TgaImage* tga_load(const char* path);

// Decodes any TGA file: colour-mapped, true-colour and grey-scale, uncompressed or
// run-length encoded (types 1, 2, 3, 9, 10, 11). Returns a record as tga_load does,
// with the same ownership and status codes, whose pixels are always in one of the
// forms tga_load gives and tga_write takes: 8-bit grey-scale (type 3), 24-bit R, G, B
// or 32-bit R, G, B, A (type 2), bottom row first, left to right.
// (Work in progress: the full contract is stated when the decoder lands.)
TgaImage* tga_decode(const char* path);

// Releases the record and its pixel buffer. Given null, does nothing.
void tga_free(TgaImage* image);

// Writes `pixels` (laid out as in a TgaImage, width * height * (bits / 8) bytes) to a
// new or truncated file at `path`: image type 2 for 24 and 32 bits, 3 otherwise,
// bottom row first, no ID field or colour map. Takes over `pixels`: it frees the
// buffer before returning, whatever the outcome, so the caller must not touch it
// afterwards. `pixels` may be null for an empty image.
// Returns TGA_OK;
//   TGA_ERR_TYPE    a negative width or height, or no buffer for a non-empty image
//   TGA_ERR_MEMORY  the writer's staging buffer (see Memory above) cannot be had
//   TGA_ERR_OPEN    null path, or the file cannot be created
//   TGA_ERR_WRITE   a write or the close failed; a regular file is removed again
int tga_write(const char* path, std::int16_t width, std::int16_t height,
              std::uint8_t bits, std::uint8_t* pixels);

// The number the next tga_write_numbered puts in its file name. Starts at 0, rises
// by one after every numbered write, failed or not, and wraps from the largest
// int32 to the smallest. A program may set it, for example to continue a series.
extern std::int32_t snapshot_counter;

// As tga_write, to the file named "<prefix><snapshot_counter>.tga" ("%s%d.tga"),
// then raises the counter. A null prefix gives TGA_ERR_OPEN (and uses its number).
int tga_write_numbered(const char* prefix, std::int16_t width, std::int16_t height,
                       std::uint8_t bits, std::uint8_t* pixels);

// Reads the rectangle (x, y, width, height) of the current OpenGL context's read
// buffer, lower-left corner in window coordinates, as RGBA bytes and stores it with
// tga_write_numbered as a 32-bit file (B, G, R, A per pixel). The read uses its own
// pixel-pack settings and puts the program's back afterwards; pixels OpenGL does not
// deliver stay black. Call it on the thread that owns the context. Returns what tga_write_numbered returns, or, without
// writing or using up a number:
//   TGA_ERR_TYPE    a negative width or height, or one above 32767
//   TGA_ERR_MEMORY  the read-back buffer cannot be allocated
int tga_screenshot(const char* prefix, int x, int y, int width, int height);

// Turns a true-colour image (3 or more bytes per pixel, R, G, B first) into an 8-bit
// grey-scale image (type 3) in place: grey = trunc((0.30 R + 0.59 G) + 0.11 B) in
// double precision. The grey bytes take the front of the pixel buffer, which then
// shrinks to fit them, so `pixels` may change. Leaves the image unchanged when it
// is null, already 8 bits, has no pixel buffer, or fewer than 3 bytes per pixel.
void tga_to_grey(TgaImage* image);

// A short English sentence for a status code ("the file could not be opened"), for
// messages. Static storage; never null, also for codes it does not know.
const char* tga_status_text(int status);

#endif
