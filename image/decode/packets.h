// The run-length packets' driver: files of types 9, 10 and 11, whatever their
// pixels' form. Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_PACKETS_H
#define TEXTUREN_IMAGE_DECODE_PACKETS_H

#include "decode/convert.h"
#include "decode/form.h"
#include "decode/placement.h"
#include "source/source.h"

namespace texturen::detail {

// Decodes every pixel of a run-length encoded file in `form` into the result that
// `out` stands at the start of, with `in` standing at the first packet. A packet
// that runs past the last pixel is decoded up to it; the rest of the packet is
// never read. Returns the status.
int decode_packets(Source& in, const Form& form, const Table& table, Placement& out);

}  // namespace texturen::detail

#endif
