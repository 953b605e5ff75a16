// Why a reader refused a file, in a sentence a user can act on, for the record's
// `reason` and the query's `load_reason`. Internal to the module.
//
// A status code says which rule refused a file; the file's own layout tells more
// (run-length encoded or just not a TGA file, how short a short file is, which
// colour map a stray index missed). Both go into the sentence.

#ifndef TEXTUREN_IMAGE_FORMAT_REASONS_H
#define TEXTUREN_IMAGE_FORMAT_REASONS_H

#include "format/parse.h"
#include "source/source.h"
#include "texturen/tga.h"

#include <cstdint>

namespace texturen::detail {

// What a reader knew of its input when it gave its status. All zero: nothing
// was read (the header's fields zero, `complete` false).
struct Refusal {
    FileHeader header;          // as parsed
    std::int64_t input_size;    // bytes of input, -1 when not known
    int error;                  // errno of a failed open or read, else 0
    bool load;                  // tga_load's rules (uncompressed only, bits / 8 a pixel), not tga_decode's
    bool memory;                // the input was bytes in memory, not a file
    std::uint64_t pixel_limit;  // the caller's limit on the result's pixel bytes, 0 when none
    std::uint64_t pixel_bytes;  // what the result would have taken, when that limit refused it; else 0
};

// What a reader knew of the source when it gave its status, for the reason of a
// refusal: the header as far as it was read, the input's size, a failed read's
// error; `load` for tga_load's rules.
inline Refusal refusal_of(const Source& in, const FileHeader& header, bool load) {
    Refusal refusal{};
    refusal.header = header;
    refusal.input_size = input_size(in);
    refusal.error = read_error(in);
    refusal.load = load;
    return refusal;
}

// A record's room for a reason: the record's `reason`, the query's `load_reason`.
using Reason = char[TGA_REASON_SIZE];

// Writes into `out` why `status` refused the input, or "" for TGA_OK; cut short
// to fit, always zero-terminated.
void put_reason(int status, const Refusal& refusal, Reason& out);

// Writes into image->reason why `image->status` refused the input, or "" for
// TGA_OK. Every reader's entry point calls it once, last.
inline void explain(TgaImage* image, const Refusal& refusal) { put_reason(image->status, refusal, image->reason); }

}  // namespace texturen::detail

#endif
