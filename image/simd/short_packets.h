// Short run-length packets, many to a call. Internal to the module.
//
// Pictures that are not photos (icons, interface graphics, screenshots, pixel
// art) come in packets of a few pixels, half of them runs. Taken one at a time
// through the decoder's general path, with its checks of the input buffer, the
// row and the conversion, each packet costs far more than its pixels. Here a packet of
// up to 16 pixels is one fixed-size load and store sequence with no tail: it
// writes a whole block of 16 pixels' room (up to PACKET_WRITE_BYTES) whatever
// its length, and the next packet's bytes overwrite what lies past its own.

#ifndef TEXTUREN_IMAGE_TGA_PACKETS_H
#define TEXTUREN_IMAGE_TGA_PACKETS_H

#include <cstddef>
#include <cstdint>

namespace texturen::detail {

// The most bytes one packet writes from its first pixel's place on, and the most
// the decoder reads from the packet's count byte on.
constexpr std::int64_t PACKET_WRITE_BYTES = 64;
constexpr std::size_t PACKET_READ_BYTES = 1 + 64;

// Decodes packets of `bytes_per_pixel` (1, 3 or 4) bytes a pixel, file order in
// (B, G, R, A) to memory order out (R, G, B, A), from `in` into `to`, as long as
// each next packet
//   - holds at most 16 pixels and at most `pixels_left` of them remain,
//   - lies with PACKET_READ_BYTES from its count byte on within `in_size`,
//   - finds PACKET_WRITE_BYTES of room from its first pixel's place within
//     `write_room` bytes from `to` on (bytes past its own pixels that the caller
//     overwrites later, or slack the allocation owns).
// Returns the input bytes used, whole packets only, and sets *pixels_done.
std::size_t decode_short_packets(int bytes_per_pixel, const std::uint8_t* in, std::size_t in_size, std::uint8_t* to,
                                 std::int64_t pixels_left, std::int64_t write_room, std::int64_t* pixels_done);

}  // namespace texturen::detail

#endif
