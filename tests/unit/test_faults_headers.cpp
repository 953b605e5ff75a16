// Headers built to hurt: every combination of the fields that steer the reader,
// through the reader and the decoder in a forked child under an address-space
// limit, gives a status, never a crash nor an allocation larger than the file.

#include "fault_child.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every combination of the header fields that steer the reader.
std::vector<TgaHeader> hostile_headers() {
    struct ColourMap {
        std::uint8_t type;
        std::uint16_t length;
        std::uint8_t bits;
        std::uint16_t first;
    };
    const std::uint8_t types[] = {0, 1, 2, 3, 9, 10, 11, 255};
    const std::uint8_t depths[] = {0, 1, 7, 8, 15, 16, 24, 32, 255};
    const std::uint16_t sizes[] = {0, 1, 32767, 0x8000, 0xffff};  // the last two arrive negative
    const std::uint8_t id_lengths[] = {0, 255};
    // The body's bytes are 0x55: index 0x55 lies in the fifth map and in the sixth
    // (as its first entry), not in the second; the third cannot fit in the file.
    const ColourMap maps[] = {{0, 0, 0, 0},         {1, 3, 15, 0},  {1, 65535, 32, 0},
                              {255, 65535, 255, 0}, {1, 86, 16, 0}, {1, 2, 24, 0x55}};
    const std::uint8_t descriptors[] = {0x00, 0x20, 0xff};
    std::vector<TgaHeader> headers;
    for (std::uint8_t type : types)
        for (std::uint8_t bits : depths)
            for (std::uint16_t width : sizes)
                for (std::uint16_t height : sizes)
                    for (std::uint8_t id_length : id_lengths)
                        for (const ColourMap& map : maps)
                            for (std::uint8_t descriptor : descriptors) {
                                TgaHeader h;
                                h.image_type = type;
                                h.bits = bits;
                                h.width = width;
                                h.height = height;
                                h.id_length = id_length;
                                h.colour_map_type = map.type;
                                h.colour_map_length = map.length;
                                h.colour_map_bits = map.bits;
                                h.colour_map_first = map.first;
                                h.descriptor = descriptor;
                                headers.push_back(h);
                            }
    return headers;
}

std::string describe(const TgaHeader& h, std::size_t body) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "type %d, depth %d, %dx%d, ID %d, map type %d length %d bits %d first %d, descriptor 0x%02x, %zu "
                  "bytes after the header",
                  h.image_type, h.bits, h.width, h.height, h.id_length, h.colour_map_type, h.colour_map_length,
                  h.colour_map_bits, h.colour_map_first, h.descriptor, body);
    return text;
}

// What is wrong with pixels that tga_load read from `body` bytes of 0x55, or nothing.
// Every byte is read, so that the sanitizer sees a buffer too small.
std::string loaded_pixels_fault(const TgaImage* image, std::size_t body) {
    const std::int64_t size = std::int64_t{image->width} * image->height * (image->bits_per_pixel / 8);
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < size; ++i) sum += image->pixels[i];
    if (size > static_cast<std::int64_t>(body) || sum != 0x55 * size) return "pixels not from the file";
    return "";
}

// The same for tga_decode, whose pixels are its own (expanded from packets and
// maps): what is checked is their form, their number and that each is there.
std::string decoded_pixels_fault(const TgaImage* image, std::size_t body) {
    const int bits = image->bits_per_pixel;
    const std::int64_t count = std::int64_t{image->width} * image->height;
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < count * (bits / 8); ++i) sum += image->pixels[i];
    if (bits != 8 && bits != 24 && bits != 32) return "decoded to " + std::to_string(bits) + " bits";
    if (image->image_type != (bits == 8 ? 3 : 2)) return "decoded to type " + std::to_string(image->image_type);
    // At most 128 pixels for each packet of two bytes the body holds.
    if (count > 64 * static_cast<std::int64_t>(body)) return "decoded more pixels than the file holds";
    if (count > 0 && sum == 0) return "decoded pixels all zero";
    return "";
}

// Reads `path`, which holds `body` bytes of 0x55 after its header, with tga_load
// or tga_decode; says what is wrong with the outcome, or nothing.
std::string read_fault(TgaImage* (*reader)(const char*), const std::string& path, std::size_t body) {
    TgaImage* image = reader(path.c_str());
    const std::string name = reader == tga_load ? "tga_load: " : "tga_decode: ";
    if (!image) return name + "no record";
    std::string fault;
    const int status = image->status;
    if (status != TGA_OK && status != TGA_ERR_TYPE && status != TGA_ERR_COLORMAP && status != TGA_ERR_READ) {
        fault = "status " + std::to_string(status);
    } else if ((image->pixels != nullptr) != (status == TGA_OK)) {
        fault = "pixels do not match the status";
    } else if (status == TGA_OK) {
        fault = reader == tga_load ? loaded_pixels_fault(image, body) : decoded_pixels_fault(image, body);
    }
    tga_free(image);
    return fault.empty() ? fault : name + fault;
}

// Each header as a file with nothing after it and as one with a little, through
// the reader and the decoder: a status, never a crash, and never an attempt to
// allocate more than the file could fill (under the address-space limit that
// attempt would show as TGA_ERR_MEMORY).
TEST(Faults, HostileHeadersGiveAStatus) {
    // Some 130000 files, one after the other: in memory where there is a tmpfs,
    // which is tens of times faster than a disk.
    const std::string path =
        (exists("/dev/shm") ? "/dev/shm" : scratch_dir()) + "/texturen-hostile-" + std::to_string(getpid()) + ".tga";
    const std::vector<TgaHeader> headers = hostile_headers();
    EXPECT_EQ(in_child([&] {
                  limit_address_space(HEADROOM);
                  std::string report;
                  int failures = 0;
                  for (const TgaHeader& h : headers) {
                      for (std::size_t body : {std::size_t{0}, std::size_t{600}}) {
                          write_file(path, tga_bytes(h, Bytes(body, 0x55)));
                          for (const std::string& fault :
                               {read_fault(tga_load, path, body), read_fault(tga_decode, path, body)})
                              if (!fault.empty() && ++failures <= 10) report += fault + ": " + describe(h, body) + "\n";
                      }
                  }
                  return report;
              }),
              "");
    std::remove(path.c_str());
}

}  // namespace
