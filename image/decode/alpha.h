// The alpha of a decoded picture, settled once its pixels are all there: colours
// divided by a premultiplied alpha, and a picture of alpha 0 everywhere made
// opaque. Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_ALPHA_H
#define TEXTUREN_IMAGE_DECODE_ALPHA_H

#include "decode/form.h"

#include <cstdint>

namespace texturen::detail {

// Settles the alpha of the `count` pixels (R, G, B, A) of a result in `form`;
// leaves a result without alpha as it is.
//   - Premultiplied (form.premultiplied): each colour becomes c * 255 / a,
//     rounded, at most 255, so that the record holds straight alpha as it does
//     for every other file; a pixel of alpha 0 stays as it is.
//   - Otherwise, unless an extension area vouches for the alpha: a picture whose
//     every pixel has alpha 0 gets alpha 255 in every pixel. No one means a
//     picture wholly transparent; writers that know no alpha leave the bytes 0.
void settle_alpha(const Form& form, std::uint8_t* pixels, std::int64_t count);

// Whether every one of the `count` pixels (R, G, B, A) has alpha 0: the picture
// that, without an extension area vouching for its alpha, decodes opaque. The
// writer asks it too, to vouch for exactly those pictures.
bool every_alpha_zero(const std::uint8_t* pixels, std::int64_t count);

}  // namespace texturen::detail

#endif
