// The colour map's look-up of 8-bit indices with AVX-512 VBMI. Internal to the
// module; decode/convert.cpp has the plain loop and calls this where
// use_vbmi() says.

#ifndef TEXTUREN_IMAGE_SIMD_COLOUR_MAP_LOOKUP_H
#define TEXTUREN_IMAGE_SIMD_COLOUR_MAP_LOOKUP_H

#include "simd/vbmi.h"

#include <cstdint>

namespace texturen::detail {

// The map as four planes of 256 bytes, one a channel (R, G, B, A): byte v of a
// plane is that channel of the result pixel for the file's index v, zero where v
// is no entry. Four planes are 16 registers: the look-up keeps them all there.
constexpr int PLANE_BYTES = 4 * 256;

#if TEXTUREN_HAVE_VBMI_FORMS
// Fills `planes` (PLANE_BYTES) from a table of `length` result pixels of 4
// bytes each, entry e standing for the index first + e. Both only where
// use_vbmi().
void make_colour_planes(std::uint8_t* planes, const std::uint8_t* entries, std::uint32_t first, std::uint32_t length);

// Turns `count` 8-bit indices at `from` into result pixels of `out_bytes` (3 or 4)
// at `to`, writing exactly their bytes. False, before writing anything, when an
// index lies outside first .. first + length - 1.
bool look_up_planes(std::uint8_t* to, const std::uint8_t* from, std::int64_t count, const std::uint8_t* planes,
                    std::uint32_t first, std::uint32_t length, int out_bytes);
#endif

}  // namespace texturen::detail

#endif
