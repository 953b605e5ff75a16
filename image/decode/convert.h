// Pixel conversion: a span of the file's pixels into the result's form, and the
// table that colour-mapped files and large 15- and 16-bit ones look up. Internal
// to the module.

#ifndef TEXTUREN_IMAGE_DECODE_CONVERT_H
#define TEXTUREN_IMAGE_DECODE_CONVERT_H

#include "decode/form.h"
#include "format/parse.h"

#include <cstdint>

namespace texturen::detail {

// A table of result pixels, 4 bytes each (R, G, B, A; a 3-byte result takes the
// first three, and has 0 for A), for colour-mapped files and large 15- and 16-bit
// ones. Value v of the file is entry v - first; entries from `length` on do not
// exist. For 8-bit indices where the AVX-512 VBMI look-up runs, the same map in
// planes too (simd/colour_map_lookup.h), in the entries' allocation.
struct Table {
    std::uint8_t* entries;  // malloc'd; null when the form needs no table
    std::uint32_t first;
    std::uint32_t length;
    std::uint8_t* planes = nullptr;  // within the entries' block, or null
};

// The table the form needs, if any (free its entries in every case): for a
// colour-mapped file room for the map's entries, which put_map_entries fills and
// finish_table completes; for 15- and 16-bit pixels every value, complete. Returns
// the status.
int make_table(const FileHeader& header, const Form& form, Table* table);

// Entries [first, first + count) of a colour-mapped file's table from the map as
// the file stores them at `stored`.
void put_map_entries(const FileHeader& header, const Form& form, const std::uint8_t* stored, std::uint32_t first,
                     std::uint32_t count, Table* table);

// Completes a colour-mapped file's table once every entry is there.
void finish_table(Table* table);

// Turns `count` pixels of the file at `from` into the result's form at `to`,
// writing exactly their bytes. False, before writing anything, when an index lies
// outside the colour map.
bool convert(const Form& form, const Table& table, std::uint8_t* to, const std::uint8_t* from, std::int64_t count);

}  // namespace texturen::detail

#endif
