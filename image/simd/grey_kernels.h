// The grey-scale formula over a run of pixels. Internal to the module.

#ifndef TEXTUREN_IMAGE_SIMD_GREY_KERNELS_H
#define TEXTUREN_IMAGE_SIMD_GREY_KERNELS_H

#include <cstdint>

namespace texturen::detail {

// grey[i] = trunc((0.30 R + 0.59 G) + 0.11 B) for `count` pixels of
// `bytes_per_pixel` (3 or more) bytes, R, G, B first, in double precision with
// every product and sum rounded on its own: the same bytes from the plain loop and
// the AVX2 form, on every processor. `grey` may be `pixels` itself (the reading
// runs ahead of the writing); otherwise the two must not overlap.
void grey_pixels(std::uint8_t* grey, const std::uint8_t* pixels, std::int64_t count, int bytes_per_pixel);

}  // namespace texturen::detail

#endif
