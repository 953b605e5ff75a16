// Rows exchanged in place, a piece of each pair at a time (see row_order.h).

#include "record/row_order.h"

#include "texturen/tga.h"

#include <cstdint>
#include <cstring>

namespace texturen::detail {

void reverse_rows(std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t rows) {
    std::uint8_t scratch[4096];
    // The pair closes in from both ends and stops when it meets: of 5 rows, 0 swaps with 4 and 1
    // with 3, while row 2 stays put.
    for (std::int64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels + top * row_bytes;
        std::uint8_t* b = pixels + bottom * row_bytes;
        for (std::int64_t done = 0; done < row_bytes;) {
            // A row of 10000 bytes goes in pieces of 4096, 4096 and 1808.
            const std::size_t n = row_bytes - done < static_cast<std::int64_t>(sizeof scratch)
                                      ? static_cast<std::size_t>(row_bytes - done)
                                      : sizeof scratch;
            // As top < bottom, the two rows never overlap, which memcpy requires.
            std::memcpy(scratch, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, scratch, n);
            done += static_cast<std::int64_t>(n);
        }
    }
}

}  // namespace texturen::detail

void tga_flip_rows(TgaImage* image) {
    if (!image || !image->pixels || image->width <= 0 || image->height < 2) return;
    // Widened before multiplying, so the product is not limited to int; 100 pixels of 24 bits give
    // 300.
    const std::int64_t row_bytes = static_cast<std::int64_t>(image->width) * (image->bits_per_pixel / 8);
    texturen::detail::reverse_rows(image->pixels, row_bytes, image->height);
}
