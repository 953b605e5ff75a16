// Why a reader refused a file, in a sentence a user can act on, for the record's
// `reason`. Internal to the module.

#ifndef TEXTUREN_IMAGE_FORMAT_REASONS_H
#define TEXTUREN_IMAGE_FORMAT_REASONS_H

#include "format/parse.h"
#include "texturen/tga.h"

#include <cstdint>

// What a reader knew of its input when it gave its status.
struct TgaRefusal {
    const TgaFileHeader* header;  // as parsed; null when the input could not be opened
    std::int64_t input_size;      // bytes of input, -1 when not known
    int error;                    // errno of a failed open or read, else 0
    bool load;                    // tga_load's rules (uncompressed only, bits / 8 a pixel), not tga_decode's
};

// Writes into image->reason why `image->status` refused the input, or "" for
// TGA_OK. Every reader's entry point calls it once, last.
void tga_explain(TgaImage* image, const TgaRefusal& refusal);

#endif
