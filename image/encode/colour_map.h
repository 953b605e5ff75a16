// The colour map of a picture of at most 256 colours. Internal to the module.

#ifndef TEXTUREN_IMAGE_TGA_COLOUR_MAP_H
#define TEXTUREN_IMAGE_TGA_COLOUR_MAP_H

#include <cstdint>

namespace texturen::detail {

constexpr int MAP_MAX_COLOURS = 256;

// The picture's colours, each once, and a hash table from a colour to its index.
struct ColourMap {
    int count;                                  // colours found
    int entry_bytes;                            // 3 (B, G, R) or 4 (B, G, R, A), as the picture's pixels
    std::uint8_t entries[MAP_MAX_COLOURS * 4];  // file order, count * entry_bytes bytes
    // Open addressing: a colour's bytes as a number, and its index + 1 (0: empty).
    std::uint32_t keys[4 * MAP_MAX_COLOURS];
    std::uint16_t slots[4 * MAP_MAX_COLOURS];
    // While the colours are collected: colours seen, each in the one slot of 4096
    // its hash gives, so that a colour seen before is known with one load and one
    // comparison, and the table above is asked only for new ones and the few that
    // share a slot.
    std::uint32_t seen[4096];
    // Once the map is complete: a multiplier that sends each of its colours to a
    // slot of its own among 16384 (a table that stays in the first-level cache),
    // and each such slot's index, so that a colour known to be in the map is found
    // with one multiplication and one load. Zero when none was found (the table
    // above serves then).
    std::uint32_t perfect_multiplier;
    std::uint8_t perfect[16384];
};

// Collects the colours of `count` pixels of 3 (R, G, B) or 4 (R, G, B, A) bytes,
// in the order they first appear. Returns TGA_OK, or TGA_ERR_COLORMAP as soon as
// a 257th colour turns up.
int build_colour_map(const std::uint8_t* pixels, std::int64_t count, int bytes_per_pixel, ColourMap* map);

// Each of `count` pixels' index in the map, which holds every one of their colours.
void pixels_to_indices(const ColourMap* map, const std::uint8_t* pixels, std::int64_t count, std::uint8_t* indices);

}  // namespace texturen::detail

#endif
