// Uncompressed pixels converted into the result, a span of the input at a time:
// a span never crosses a row, so each row is written left to right into the place
// it takes in the bottom-first order, then mirrored if the file stores it right to
// left.

#include "decode/result.h"

#include <cstddef>
#include <cstdint>

namespace texturen::detail {

int convert_pixels(Source& in, const Form& form, const Table& table, Placement& out) {
    const auto in_bytes = static_cast<std::size_t>(form.in_bytes);
    for (std::int64_t left = out.width * out.pieces.height; left > 0;) {
        if (!refill(in, in_bytes)) return TGA_ERR_READ;
        const auto whole = static_cast<std::int64_t>(count_at_hand(in) / in_bytes);
        const std::int64_t count = whole < left ? whole : left;
        if (!place_pixels(form, table, out, at_hand(in), count)) return TGA_ERR_COLORMAP;
        move_on(in, static_cast<std::size_t>(count) * in_bytes);
        left -= count;
    }
    return TGA_OK;
}

}  // namespace texturen::detail
