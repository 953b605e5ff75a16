// What the span drivers (decode/converted.h, decode/packets.h) share: the check
// that the input can hold the picture, the input buffer, the ID field and colour
// map read on the way to the pixels, and the result's buffer with its placement.
// Internal to the module.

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

// Decodes the file's pixels in `form` into a new buffer through `driver`, with
// `in` standing just past the header. Returns the status; sets *pixels only on
// success.
int decode_spans(Source& in, const FileHeader& header, const Form& form, SpanDriver driver, std::uint8_t** pixels);

}  // namespace texturen::detail

#endif
