// Pictures of other formats read into the module's record: PNG through libpng,
// JPEG through libjpeg-turbo (its EXIF orientation through libexif), WebP through
// libwebp. A small library of tgatool's own: libtexturen reads TGA files alone and
// needs none of these.
//
// The result is the record the module's decoder gives (tga.h): 8-bit grey (type 3),
// 24-bit R, G, B or 32-bit R, G, B, A (type 2), the bottom row first, left to
// right. The record comes from calloc and the pixels from malloc; the module's own
// pixels come from aligned_alloc, and free releases both alike, so tga_free
// releases this record as it releases the decoder's. On a refusal `status`
// is a TGA_ERR_ code, `reason` a sentence, width and height the picture's as far
// as they were read, and there are no pixels.
//
// Limits: sides of at most 32767 pixels, as the record's fields hold them, and
// no more than `most_bytes` of the result's pixels (width x height x its bytes a
// pixel: a 1-bit palette with transparent entries becomes 4 bytes a pixel); both
// are checked from the format's header before anything the size of the picture is
// allocated, the second refused with TGA_ERR_MEMORY. A PNG must also be long
// enough to hold its stored pixels at deflate's best ratio, and a JPEG of Huffman
// codes a bit for each block of one of its components. Nothing is printed.

#ifndef TEXTUREN_TOOLS_PICTURES_H
#define TEXTUREN_TOOLS_PICTURES_H

#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>

enum class PictureFormat { png, jpeg, webp };

// The longest side the record holds (its width and height are signed 16-bit).
constexpr int PICTURE_LARGEST_SIDE = INT16_MAX;
// No limit on the result's bytes but the sides'.
constexpr std::uint64_t PICTURE_NO_LIMIT = UINT64_MAX;

// What a picture's header declares, as stored (before an orientation turns it).
struct PictureFacts {
    bool known;       // the header was read: the fields below are set
    int width;        // stored pixels a row
    int height;       // stored rows
    int channels;     // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha, or C, M, Y, K
    int bits;         // a channel's (PNG 1 to 16, a palette's index bits; JPEG 8 or 12; WebP 8)
    bool palette;     // PNG: colour-mapped
    bool interlaced;  // PNG: Adam7; JPEG: progressive
    bool lossless;    // WebP: lossless (VP8L); otherwise lossy (VP8)
    bool cmyk;        // JPEG: C, M, Y, K inks
    int orientation;  // JPEG: the EXIF orientation, 1 to 8; 1 when there is none
};

// The format that picture_signature_format names `name` ("PNG", "JPEG" or
// "WebP"), when one of the readers here reads it.
bool picture_format_named(const char* name, PictureFormat* format);

// The format's name, as picture_signature_format gives it.
const char* picture_format_name(PictureFormat format);

// Decodes the `size` bytes at `bytes`, a picture of `format`, into a new record
// (null only when the record itself cannot be had). `facts`, when not null,
// receives what the header declares, also when the picture is refused later.
// A JPEG comes the way its EXIF orientation says it is seen.
TgaImage* picture_decode(PictureFormat format, const std::uint8_t* bytes, std::size_t size,
                         PictureFacts* facts = nullptr, std::uint64_t most_bytes = PICTURE_NO_LIMIT);

// What picture_decode would make of the picture, told from its header alone (a
// PNG's chunks up to its pixel data; a JPEG's markers up to its first scan, its
// EXIF orientation among them; a WebP's features), never from its pixels: a new
// record (null only when it cannot be had) with the result's sides and form and
// no pixels, or the refusal that the header and the file's size already give
// (the sides, `most_bytes`, a file too short for its header). A picture that
// the header describes may still be refused by picture_decode, when its pixels
// are damaged or cut short. `facts` as for picture_decode.
TgaImage* picture_describe(PictureFormat format, const std::uint8_t* bytes, std::size_t size, PictureFacts* facts,
                           std::uint64_t most_bytes = PICTURE_NO_LIMIT);

#endif
