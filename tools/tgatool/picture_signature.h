// Pictures of other formats, known by the signature their first bytes carry.
//
// A TGA file has no signature: its first byte is the length of its ID field, and
// any bytes make some header: read as TGA, a PNG declares 18505 x 21060 pixels and
// a colour map of 6666 10-bit entries. So every file is read as TGA, but
// the formats people actually hand tgatool do have signatures, and a file that
// carries one is told apart here, whatever its name.

#ifndef TEXTUREN_TOOLS_PICTURE_SIGNATURE_H
#define TEXTUREN_TOOLS_PICTURE_SIGNATURE_H

#include <cstddef>
#include <cstdint>

// The bytes a signature needs at most.
constexpr std::size_t PICTURE_SIGNATURE_BYTES = 18;

// The format whose signature begins `bytes` (`size` of them): "PNG", "JPEG",
// "GIF", "BMP", "PBM", "PGM", "PPM" or "PAM" (netpbm's P1 to P7), "WebP"; or null
// when they carry none of these.
const char* picture_signature_format(const std::uint8_t* bytes, std::size_t size);

#endif
