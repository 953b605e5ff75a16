// Pixel conversion and the colour and 15- and 16-bit tables.

#include "decode/convert.h"

#include "format/layout.h"
#include "simd/colour_map_lookup.h"
#include "simd/dispatch.h"
#include "simd/swap.h"
#include "simd/vbmi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace texturen::detail {

namespace {

// A 5-bit channel widened to 8 bits, in integers, as stb_image and Pillow do.
std::uint8_t widen5(unsigned value) { return static_cast<std::uint8_t>((value & 31) * 255 / 31); }

// One result pixel, R, G, B, A, from a 15- or 16-bit value (A R R R R R G G |
// G G G B B B B B, little-endian): the top bit is alpha only when `alpha`.
void entry_from_16(std::uint8_t* entry, unsigned value, bool alpha) {
    entry[0] = widen5(value >> 10);
    entry[1] = widen5(value >> 5);
    entry[2] = widen5(value);
    entry[3] = !alpha || (value & 0x8000) ? 255 : 0;
}

// One result pixel, R, G, B, A, from a colour-map entry as the file stores it.
void entry_from_file(std::uint8_t* entry, const std::uint8_t* stored, int entry_bits, bool alpha) {
    if (entry_bits <= 16) {
        entry_from_16(entry, le16(stored), alpha && entry_bits == 16);
        return;
    }
    entry[0] = stored[2];
    entry[1] = stored[1];
    entry[2] = stored[0];
    entry[3] = alpha && entry_bits == 32 ? stored[3] : 255;
}

// Looks `count` values of the file (1 or 2 bytes each) up in the table; false,
// before writing anything, when one lies outside it. A 3-byte result goes out 8
// pixels at a time as three 8-byte words (the entries' fourth byte is zero then),
// and otherwise 4 bytes a pixel, the last pixel with exactly its own bytes, so
// that nothing is written past the span.
template <int IN_BYTES, int OUT_BYTES>
bool look_up(std::uint8_t* to, const std::uint8_t* from, std::int64_t count, const Table& table) {
    // In locals: the stores through `to` could otherwise be the table's fields.
    const std::uint8_t* const entries = table.entries;
    const std::uint32_t first = table.first, length = table.length;
    auto index = [=](std::int64_t k) {
        const std::uint32_t value = IN_BYTES == 1 ? from[k] : le16(from + 2 * k);
        return value - first;  // wraps round when below
    };
    if (count <= 0) return true;
#if TEXTUREN_HAVE_VBMI_FORMS
    // A few pixels (a run's one, a short raw packet) are done before the vectors
    // would be set up.
    constexpr std::int64_t FEWEST_FOR_VECTORS = 8;
    if (IN_BYTES == 1 && table.planes && count >= FEWEST_FOR_VECTORS) {
        return look_up_planes(to, from, count, table.planes, first, length, OUT_BYTES);
    }
#endif
    // The table's values form one interval: the smallest and largest tell.
    if (first > 0 || length < (IN_BYTES == 1 ? 256u : 65536u)) {
        std::uint32_t low = 0xffff, high = 0;
        for (std::int64_t k = 0; k < count; ++k) {
            const std::uint32_t value = IN_BYTES == 1 ? from[k] : le16(from + 2 * k);
            low = value < low ? value : low;
            high = value > high ? value : high;
        }
        if (low < first || high - first >= length) return false;
    }

    std::int64_t k = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    auto entry = [=](std::int64_t at) {
        std::uint32_t word;
        std::memcpy(&word, entries + 4 * static_cast<std::size_t>(index(at)), 4);
        return static_cast<std::uint64_t>(word);
    };
    if (OUT_BYTES == 3) {
        for (; k + 8 <= count; k += 8, to += 24) {
            const std::uint64_t a = entry(k), b = entry(k + 1), c = entry(k + 2), d = entry(k + 3);
            const std::uint64_t e = entry(k + 4), f = entry(k + 5), g = entry(k + 6), h = entry(k + 7);
            const std::uint64_t word0 = a | b << 24 | c << 48;
            const std::uint64_t word1 = c >> 16 | d << 8 | e << 32 | f << 56;
            const std::uint64_t word2 = f >> 8 | g << 16 | h << 40;
            std::memcpy(to, &word0, 8);
            std::memcpy(to + 8, &word1, 8);
            std::memcpy(to + 16, &word2, 8);
        }
    }
#endif
    for (; k + 1 < count; ++k, to += OUT_BYTES) {
        std::memcpy(to, entries + 4 * static_cast<std::size_t>(index(k)), 4);
    }
    if (k < count) std::memcpy(to, entries + 4 * static_cast<std::size_t>(index(k)), OUT_BYTES);
    return true;
}

}  // namespace

int make_table(const FileHeader& header, const Form& form, Table* table) {
    *table = Table{nullptr, 0, 0};
    if (form.conversion != Conversion::table_8 && form.conversion != Conversion::table_16) return TGA_OK;
    table->first = form.mapped ? header.colour_map_first : 0;
    table->length = form.mapped ? header.colour_map_length : 65536;
    const std::size_t table_bytes = 4 * static_cast<std::size_t>(table->length) + 4;
    constexpr std::size_t CACHE_LINE = 64;
    const bool planes = form.conversion == Conversion::table_8 && use_vbmi();
    const std::size_t plane_room = planes ? PLANE_BYTES + CACHE_LINE : 0;
    table->entries = static_cast<std::uint8_t*>(std::malloc(table_bytes + plane_room));
    if (!table->entries) return TGA_ERR_MEMORY;
    if (planes) {
        // On a cache line of their own: the look-up loads them 64 bytes at a time.
        const auto end = reinterpret_cast<std::uintptr_t>(table->entries + table_bytes);
        table->planes = table->entries + table_bytes + (CACHE_LINE - end % CACHE_LINE) % CACHE_LINE;
    }
    if (form.mapped) return TGA_OK;
    for (std::uint32_t e = 0; e < table->length; ++e) {
        std::uint8_t* entry = table->entries + 4 * static_cast<std::size_t>(e);
        entry_from_16(entry, e, form.alpha);
        if (form.out_bytes == 3) entry[3] = 0;  // see look_up
    }
    return TGA_OK;
}

void put_map_entries(const FileHeader& header, const Form& form, const std::uint8_t* stored, std::uint32_t first,
                     std::uint32_t count, Table* table) {
    const auto entry_bytes = static_cast<std::size_t>(map_entry_bytes(header));
    for (std::uint32_t e = first; e < first + count; ++e, stored += entry_bytes) {
        std::uint8_t* entry = table->entries + 4 * static_cast<std::size_t>(e);
        entry_from_file(entry, stored, header.colour_map_entry_bits, form.alpha);
        if (form.out_bytes == 3) entry[3] = 0;  // see look_up
    }
}

void finish_table(Table* table) {
#if TEXTUREN_HAVE_VBMI_FORMS
    if (table->planes) make_colour_planes(table->planes, table->entries, table->first, table->length);
#else
    (void)table;
#endif
}

bool convert(const Form& form, const Table& table, std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    switch (form.conversion) {
        case Conversion::copy: std::memcpy(to, from, static_cast<std::size_t>(count)); return true;
        case Conversion::swap: swap_red_blue(to, from, count * form.out_bytes, form.out_bytes); return true;
        case Conversion::drop_alpha:
            for (std::int64_t k = 0; k < count; ++k, to += 3, from += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
            return true;
        case Conversion::grey_alpha:
            for (std::int64_t k = 0; k < count; ++k, to += 4, from += 2) {
                to[0] = to[1] = to[2] = from[0];
                to[3] = from[1];
            }
            return true;
        case Conversion::grey_only:
            for (std::int64_t k = 0; k < count; ++k) to[k] = from[2 * k];
            return true;
        case Conversion::widen_16:
            for (std::int64_t k = 0; k < count; ++k, to += form.out_bytes) {
                std::uint8_t entry[4];
                entry_from_16(entry, le16(from + 2 * k), form.alpha);
                std::memcpy(to, entry, static_cast<std::size_t>(form.out_bytes));
            }
            return true;
        case Conversion::table_8:
            return form.out_bytes == 4 ? look_up<1, 4>(to, from, count, table) : look_up<1, 3>(to, from, count, table);
        case Conversion::table_16:
            return form.out_bytes == 4 ? look_up<2, 4>(to, from, count, table) : look_up<2, 3>(to, from, count, table);
    }
    return false;
}

}  // namespace texturen::detail
