// What the reading targets check of a TgaImage record: its pixels as bytes, the
// header fields that a record keeps from the file, and its picture written with
// tga_write and read back.

#ifndef TEXTUREN_FUZZ_FUZZ_RECORD_H
#define TEXTUREN_FUZZ_FUZZ_RECORD_H

#include "fuzz_file.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

// width * height * bytes per pixel bytes of the record's buffer.
inline std::vector<std::uint8_t> fuzz_pixels_of(const TgaImage* image) {
    const std::int64_t size = static_cast<std::int64_t>(image->width) * image->height * (image->bits_per_pixel / 8);
    return std::vector<std::uint8_t>(image->pixels, image->pixels + size);
}

// The record holds the file's image type and, when the header is all there, its
// width, height and depth.
inline void fuzz_check_header_kept(const TgaImage* image, const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(image->image_type == (size > 2 ? data[2] : 0));
    if (size < 18) return;
    FUZZ_CHECK(image->width == static_cast<std::int16_t>(data[12] | (data[13] << 8)));
    FUZZ_CHECK(image->height == static_cast<std::int16_t>(data[14] | (data[15] << 8)));
    FUZZ_CHECK(image->bits_per_pixel == data[16]);
}

// The picture that tga_decode gives of a file without an extension area holding
// `pixels` at `bits`: the same, but alpha 255 in every pixel of a 32-bit picture
// whose every alpha is 0.
inline std::vector<std::uint8_t> fuzz_decoded_without_area(std::vector<std::uint8_t> pixels, int bits) {
    if (bits != 32) return pixels;
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 0) return pixels;
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

// Writes a copy of the record's picture to `out` with tga_write, then reads it
// back with each of `readers`: the same picture, under the image type the writer
// declares for its depth (tga_decode giving alpha 0 everywhere as 255).
inline void fuzz_check_written_back(const TgaImage* image, const FuzzFile& out,
                                    std::initializer_list<TgaImage* (*)(const char*)> readers) {
    const std::vector<std::uint8_t> pixels = fuzz_pixels_of(image);
    auto* copy = static_cast<std::uint8_t*>(std::malloc(pixels.empty() ? 1 : pixels.size()));
    FUZZ_CHECK(copy != nullptr);
    if (!pixels.empty()) std::memcpy(copy, pixels.data(), pixels.size());
    const int bits = image->bits_per_pixel;
    if (bits > 8 && bits < 32 && bits % 8 != 0) {
        // The writer refuses a depth between whole bytes, whose header would not
        // describe its pixels.
        FUZZ_CHECK(tga_write(out.path.c_str(), image->width, image->height, image->bits_per_pixel, copy) ==
                   TGA_ERR_TYPE);
        return;
    }
    FUZZ_CHECK(tga_write(out.path.c_str(), image->width, image->height, image->bits_per_pixel, copy) == TGA_OK);

    const bool true_colour = image->bits_per_pixel == 24 || image->bits_per_pixel == 32;
    for (TgaImage* (*reader)(const char*) : readers) {
        TgaImage* back = reader(out.path.c_str());
        FUZZ_CHECK(back != nullptr && back->status == TGA_OK);
        FUZZ_CHECK(back->image_type == (true_colour ? 2 : 3));
        FUZZ_CHECK(back->bits_per_pixel == image->bits_per_pixel);
        FUZZ_CHECK(back->width == image->width && back->height == image->height);
        FUZZ_CHECK(fuzz_pixels_of(back) == (reader == tga_decode ? fuzz_decoded_without_area(pixels, bits) : pixels));
        tga_free(back);
    }
}

#endif
