// The span drivers (decode/converted.cpp, decode/packets.cpp) and what they share:
// the check that the input can hold the picture, the input buffer, the ID field
// and colour map read on the way to the pixels, and the result's buffer with its
// placement. Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_RESULT_H
#define TEXTUREN_IMAGE_DECODE_RESULT_H

#include "decode/convert.h"
#include "decode/form.h"
#include "decode/placement.h"
#include "format/parse.h"
#include "source/source.h"

#include <cstdint>

namespace texturen::detail {

// A driver: every pixel of the file into the result, from the first pixel or
// packet on. Returns the status.
using SpanDriver = int (*)(Source& in, const Form& form, const Table& table, Placement& out);

// The driver of uncompressed files whose pixels the result does not take as they
// lie: colour-mapped, 15- and 16-bit, grey with alpha, alpha dropped, and every
// uncompressed file whose rows run right to left. Converts every pixel into the
// result that `out` stands at the start of, with `in` standing at the first
// pixel, as many at a time as the input holds.
int convert_pixels(Source& in, const Form& form, const Table& table, Placement& out);

// The run-length packets' driver: files of types 9, 10 and 11, whatever their
// pixels' form. Decodes every pixel into the result that `out` stands at the
// start of, with `in` standing at the first packet. A packet that runs past the
// last pixel is decoded up to it; the rest of the packet is never read.
int decode_packets(Source& in, const Form& form, const Table& table, Placement& out);

// Decodes the file's pixels in `form` into a new buffer through `driver`, with
// `in` standing just past the header. Returns the status; sets *pixels only on
// success.
int decode_spans(Source& in, const FileHeader& header, const Form& form, SpanDriver driver, std::uint8_t** pixels);

}  // namespace texturen::detail

#endif
