// The driver of uncompressed files whose pixels the result does not take as they
// lie: colour-mapped, 15- and 16-bit, grey with alpha, alpha dropped, and every
// uncompressed file whose rows run right to left. Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_CONVERTED_H
#define TEXTUREN_IMAGE_DECODE_CONVERTED_H

#include "decode/convert.h"
#include "decode/form.h"
#include "decode/placement.h"
#include "source/source.h"

namespace texturen::detail {

// Converts every pixel of an uncompressed file in `form` into the result that
// `out` stands at the start of, with `in` standing at the first pixel, as many at
// a time as the input holds. Returns the status.
int convert_pixels(Source& in, const Form& form, const Table& table, Placement& out);

}  // namespace texturen::detail

#endif
