// The colour map of a picture of at most 256 colours: exact, in the order the
// colours first appear. While they are collected, each pixel is first looked up
// among the colours seen, one per slot of a small direct-mapped table (16 KiB);
// only a colour not there goes to the hash table of the map (four slots per
// possible colour, so probes are short). Once they all are, pixels are looked up
// through a perfect hash. No comparison with the pixel before: on pictures of
// noise and runs its branch goes wrong half the time.
#include "encode/colour_map.h"

#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace texturen::detail {

namespace {

constexpr std::uint32_t TABLE_MASK = 4 * MAP_MAX_COLOURS - 1;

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

// Fibonacci hashing (2^32 over the golden ratio): the product's top bits spread
// nearby colours apart. Both tables below take their slots from it.
constexpr std::uint32_t HASH_MULTIPLIER = 0x9e3779b1u;

std::uint32_t slot_of(std::uint32_t key) { return (key * HASH_MULTIPLIER) >> 20 & TABLE_MASK; }

// The slot that holds `key`, or the empty one where it would go.
std::uint32_t find(const ColourMap* map, std::uint32_t key) {
    std::uint32_t slot = slot_of(key);
    while (map->slots[slot] != 0 && map->keys[slot] != key) slot = (slot + 1) & TABLE_MASK;
    return slot;
}

constexpr int SEEN_BITS = 12;
constexpr std::uint32_t SEEN_SLOTS = 1u << SEEN_BITS;

std::uint32_t seen_slot(std::uint32_t key) { return (key * HASH_MULTIPLIER) >> (32 - SEEN_BITS); }

// Every slot of `seen` starts with a key that does not hash to it, so that no
// pixel's colour is taken as seen before it is.
void clear_seen(ColourMap* map) {
    for (std::uint32_t slot = 0; slot < SEEN_SLOTS; ++slot) {
        std::uint32_t key = 0;
        while (seen_slot(key) == slot) ++key;
        map->seen[slot] = key;
    }
}

// A new colour for the map, or one it has; false at a 257th.
template <int BPP>
bool add(ColourMap* map, std::uint32_t key, const std::uint8_t* pixel) {
    map->seen[seen_slot(key)] = key;
    const std::uint32_t slot = find(map, key);
    if (map->slots[slot] != 0) return true;
    if (map->count == MAP_MAX_COLOURS) return false;
    map->keys[slot] = key;
    map->slots[slot] = static_cast<std::uint16_t>(map->count + 1);
    std::uint8_t* entry = map->entries + static_cast<std::ptrdiff_t>(map->count) * BPP;
    entry[0] = pixel[2];  // B, G, R (, A) in the file
    entry[1] = pixel[1];
    entry[2] = pixel[0];
    if (BPP == 4) entry[3] = pixel[3];
    ++map->count;
    return true;
}

// A pixel's key by one 4-byte load, the fourth byte of a 3-byte pixel (the next
// pixel's first) masked off: for every pixel but a 3-byte picture's last.
template <int BPP>
std::uint32_t wide_key_of(const std::uint8_t* pixel) {
    if constexpr (BPP == 4) {
        return key_of<4>(pixel);
    } else {
        std::uint32_t word;
        std::memcpy(&word, pixel, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap32(word);
#endif
        return word & 0xffffffu;
    }
}

template <int BPP>
int build(const std::uint8_t* pixels, std::int64_t count, ColourMap* map) {
    clear_seen(map);
    const std::int64_t wide = BPP == 3 ? count - 1 : count;
    for (std::int64_t i = 0; i < wide; ++i) {
        const std::uint32_t key = wide_key_of<BPP>(pixels + i * BPP);
        if (map->seen[seen_slot(key)] == key) continue;
        if (!add<BPP>(map, key, pixels + i * BPP)) return TGA_ERR_COLORMAP;
    }
    for (std::int64_t i = wide > 0 ? wide : 0; i < count; ++i) {
        const std::uint32_t key = key_of<BPP>(pixels + i * BPP);
        if (map->seen[seen_slot(key)] != key && !add<BPP>(map, key, pixels + i * BPP)) return TGA_ERR_COLORMAP;
    }
    return TGA_OK;
}

constexpr int PERFECT_BITS = 14;

std::uint32_t perfect_slot(std::uint32_t key, std::uint32_t multiplier) {
    return (key * multiplier) >> (32 - PERFECT_BITS);
}

// Looks for a multiplier that gives every colour of the map a slot of its own
// among 16384. For 256 colours about one in seven multipliers does, so 256 tries
// all but always find one.
void make_perfect(ColourMap* map) {
    std::uint32_t seed = 0x9e3779b9u;
    std::uint32_t keys[MAP_MAX_COLOURS];
    for (std::uint32_t slot = 0; slot <= TABLE_MASK; ++slot)
        if (map->slots[slot] != 0) keys[map->slots[slot] - 1] = map->keys[slot];
    static_assert(sizeof map->perfect == 1u << PERFECT_BITS, "one byte per slot");
    for (int attempt = 0; attempt < 256; ++attempt) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t multiplier = seed | 1u;
        std::uint8_t taken[(1u << PERFECT_BITS) / 8] = {};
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
void map_pixels(const ColourMap* map, const std::uint8_t* pixels, std::int64_t count, std::uint8_t* indices) {
    if (const std::uint32_t multiplier = map->perfect_multiplier) {
        const std::int64_t wide = BPP == 3 ? count - 1 : count;
        std::int64_t i = 0;
        for (; i < wide; ++i) indices[i] = map->perfect[perfect_slot(wide_key_of<BPP>(pixels + i * BPP), multiplier)];
        for (; i < count; ++i) indices[i] = map->perfect[perfect_slot(key_of<BPP>(pixels + i * BPP), multiplier)];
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

int build_colour_map(const std::uint8_t* pixels, std::int64_t count, int bytes_per_pixel, ColourMap* map) {
    std::memset(map, 0, offsetof(ColourMap, perfect));
    map->entry_bytes = bytes_per_pixel;
    const int status = bytes_per_pixel == 4 ? build<4>(pixels, count, map) : build<3>(pixels, count, map);
    if (status == TGA_OK) make_perfect(map);
    return status;
}

void pixels_to_indices(const ColourMap* map, const std::uint8_t* pixels, std::int64_t count, std::uint8_t* indices) {
    if (map->entry_bytes == 4) {
        map_pixels<4>(map, pixels, count, indices);
    } else {
        map_pixels<3>(map, pixels, count, indices);
    }
}

}  // namespace texturen::detail
