// The colour map of a picture of at most 256 colours: exact, in the order the
// colours first appear, looked up through a small hash table (four slots per
// possible colour, so probes are short; 6 KiB, which stays in the first-level
// cache) while the colours are collected, and through a perfect hash once they
// all are. Neighbouring pixels often share a colour, so the last one found is
// tried first.

#include "encode/colour_map.h"

#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t TABLE_MASK = 4 * TGA_MAP_MAX_COLOURS - 1;

// A pixel's bytes as one number; the same for both depths, a 24-bit pixel's top
// byte being zero.
template <int BPP>
std::uint32_t key_of(const std::uint8_t* pixel) {
    if constexpr (BPP == 4) {
        std::uint32_t key;
        std::memcpy(&key, pixel, 4);
        return key;
    } else {
        return static_cast<std::uint32_t>(pixel[0]) | static_cast<std::uint32_t>(pixel[1]) << 8 |
               static_cast<std::uint32_t>(pixel[2]) << 16;
    }
}

std::uint32_t slot_of(std::uint32_t key) { return (key * 2654435761u) >> 20 & TABLE_MASK; }

// The slot that holds `key`, or the empty one where it would go.
std::uint32_t find(const TgaColourMap* map, std::uint32_t key) {
    std::uint32_t slot = slot_of(key);
    while (map->slots[slot] != 0 && map->keys[slot] != key) slot = (slot + 1) & TABLE_MASK;
    return slot;
}

template <int BPP>
int build(const std::uint8_t* pixels, std::int64_t count, TgaColourMap* map) {
    std::uint32_t previous = 0;
    bool any = false;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t key = key_of<BPP>(pixels + i * BPP);
        if (any && key == previous) continue;
        any = true;
        previous = key;
        const std::uint32_t slot = find(map, key);
        if (map->slots[slot] != 0) continue;
        if (map->count == TGA_MAP_MAX_COLOURS) return TGA_ERR_COLORMAP;
        map->keys[slot] = key;
        map->slots[slot] = static_cast<std::uint16_t>(map->count + 1);
        std::uint8_t* entry = map->entries + static_cast<std::ptrdiff_t>(map->count) * BPP;
        entry[0] = pixels[i * BPP + 2];  // B, G, R (, A) in the file
        entry[1] = pixels[i * BPP + 1];
        entry[2] = pixels[i * BPP];
        if (BPP == 4) entry[3] = pixels[i * BPP + 3];
        ++map->count;
    }
    return TGA_OK;
}

std::uint32_t perfect_slot(std::uint32_t key, std::uint32_t multiplier) { return (key * multiplier) >> 16; }

// Looks for a multiplier that gives every colour of the map a slot of its own
// among 65536. For 256 colours about three in five multipliers do, so a few tries
// nearly always find one.
void make_perfect(TgaColourMap* map) {
    std::uint32_t seed = 0x9e3779b9u;
    std::uint32_t keys[TGA_MAP_MAX_COLOURS];
    for (std::uint32_t slot = 0; slot <= TABLE_MASK; ++slot)
        if (map->slots[slot] != 0) keys[map->slots[slot] - 1] = map->keys[slot];
    static_assert(sizeof map->perfect == 65536, "one byte per slot");
    for (int attempt = 0; attempt < 64; ++attempt) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t multiplier = seed | 1u;
        std::uint8_t taken[65536 / 8] = {};
        bool distinct = true;
        for (int i = 0; i < map->count && distinct; ++i) {
            const std::uint32_t slot = perfect_slot(keys[i], multiplier);
            distinct = (taken[slot / 8] & (1u << (slot % 8))) == 0;
            taken[slot / 8] = static_cast<std::uint8_t>(taken[slot / 8] | (1u << (slot % 8)));
            map->perfect[slot] = static_cast<std::uint8_t>(i);
        }
        if (distinct) {
            map->perfect_multiplier = multiplier;
            return;
        }
    }
    map->perfect_multiplier = 0;
}

template <int BPP>
void map_pixels(const TgaColourMap* map, const std::uint8_t* pixels, std::int64_t count, std::uint8_t* indices) {
    if (const std::uint32_t multiplier = map->perfect_multiplier) {
        for (std::int64_t i = 0; i < count; ++i)
            indices[i] = map->perfect[perfect_slot(key_of<BPP>(pixels + i * BPP), multiplier)];
        return;
    }
    std::uint32_t previous = 0;
    std::uint8_t index = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t key = key_of<BPP>(pixels + i * BPP);
        if (i == 0 || key != previous) {
            previous = key;
            index = static_cast<std::uint8_t>(map->slots[find(map, key)] - 1);
        }
        indices[i] = index;
    }
}

}  // namespace

int tga_build_colour_map(const std::uint8_t* pixels, std::int64_t count, int bytes_per_pixel, TgaColourMap* map) {
    std::memset(map, 0, offsetof(TgaColourMap, perfect));
    map->entry_bytes = bytes_per_pixel;
    const int status = bytes_per_pixel == 4 ? build<4>(pixels, count, map) : build<3>(pixels, count, map);
    if (status == TGA_OK) make_perfect(map);
    return status;
}

void tga_map_pixels(const TgaColourMap* map, const std::uint8_t* pixels, std::int64_t count, std::uint8_t* indices) {
    if (map->entry_bytes == 4) {
        map_pixels<4>(map, pixels, count, indices);
    } else {
        map_pixels<3>(map, pixels, count, indices);
    }
}
