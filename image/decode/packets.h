// The packet driver: every file that the reader's path does not take (run-length
// packets, colour maps, 15- and 16-bit pixels, grey and alpha, alpha dropped,
// rows stored right to left). Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_PACKETS_H
#define TEXTUREN_IMAGE_DECODE_PACKETS_H

#include "decode/form.h"
#include "decode/sources.h"
#include "format/parse.h"

#include <cstdint>

namespace texturen::detail {

// Decodes the file's pixels in `form` into a new buffer, with `in` standing just
// past the header. Returns the status; sets *pixels only on success.
int decode_packets(Source& in, const FileHeader& header, const Form& form, std::uint8_t** pixels);

}  // namespace texturen::detail

#endif
