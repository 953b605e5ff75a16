// The form of a file's pixels and of the decoded result, chosen from the header
// and, for the alpha, the TGA 2.0 extension area's attributes type: a function of
// those alone, which reads nothing. Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_FORM_H
#define TEXTUREN_IMAGE_DECODE_FORM_H

#include "format/parse.h"

#include <cstdint>

namespace texturen::detail {

// How one pixel of the file becomes one of the result.
enum class Conversion {
    copy,        // 8-bit grey to 8-bit grey
    swap,        // B, G, R (A) to R, G, B (A)
    drop_alpha,  // B, G, R, A to R, G, B
    grey_alpha,  // grey, alpha to R, G, B, A with R = G = B = grey
    grey_only,   // grey, alpha to grey
    widen_16,    // a 15- or 16-bit pixel to R, G, B (A), worked out pixel by pixel
    table_8,     // an 8-bit index into the table
    table_16,    // a 16-bit index, or a 15- or 16-bit pixel, into the table
};

// What the file holds and what the result is.
struct Form {
    bool run_length;  // types 9, 10, 11
    bool mapped;      // types 1 and 9: the pixels are indices into the colour map
    int in_bytes;     // bytes of one pixel (or index) in the file
    int out_bytes;    // 1, 3 or 4
    Conversion conversion;
    bool alpha;          // the file's pixels carry an alpha the result keeps
    bool alpha_vouched;  // an extension area calls that alpha useful (attributes type 3 or 4)
    bool premultiplied;  // and says the colours are multiplied by it (type 4)
    bool top_first;
    bool right_to_left;
};

// The form from the header alone: TGA_OK, or the status that refuses the file
// (TGA_ERR_TYPE, TGA_ERR_COLORMAP, or TGA_ERR_READ for a header cut short).
int form_from_header(const FileHeader& header, Form* form);

// The form once the file's TGA 2.0 extension area has decided about the alpha
// the file carries, `attributes` being its attributes type (extension_attributes;
// negative: no area): 1 or 2 (undefined, to be ignored or kept) drop the alpha,
// and so does 0 (no alpha) unless the descriptor counts alpha bits; 3 (useful
// alpha) and 4 (premultiplied) vouch for it.
void heed_attributes(const FileHeader& header, int attributes, Form* form);

// Whether an input of `input_size` bytes can hold the picture the header and the
// form declare, as far as its size tells before any pixel is read: all the bytes
// before the pixels, and then every pixel uncompressed, or at most 128 pixels in a
// packet of a count byte and a pixel.
bool input_holds_picture(const FileHeader& header, const Form& form, std::int64_t input_size);

// The result's image type and depth as TgaImage records them: grey of 8 bits
// (type 3), or true colour of 24 or 32 (type 2).
inline std::uint8_t result_image_type(const Form& form) { return form.out_bytes == 1 ? 3 : 2; }
inline std::uint8_t result_bits(const Form& form) { return static_cast<std::uint8_t>(8 * form.out_bytes); }

// Whether the file's pixels are the result's but for red and blue, in rows stored
// left to right: the reader's path (decode/rows.h) takes them, as tga_load does.
inline bool rows_as_they_lie(const Form& form) {
    return !form.run_length && !form.right_to_left &&
           (form.conversion == Conversion::copy || form.conversion == Conversion::swap);
}

// Whether runs of short packets take decode_short_packets: pixels the result keeps
// as they are but for red and blue.
inline bool short_packets_apply(const Form& form) {
    return form.run_length && (form.conversion == Conversion::copy || form.conversion == Conversion::swap);
}

}  // namespace texturen::detail

#endif
