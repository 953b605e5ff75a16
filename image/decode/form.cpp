// The result's form: from the header, and the extension area's attributes type.

#include "decode/form.h"

#include "format/layout.h"

#include <cstdint>

namespace texturen::detail {

namespace {

// A picture of 15- or 16-bit pixels this large looks each up in a table of all
// 65536 values; a smaller one would spend longer making the table than using it.
constexpr std::int64_t TABLE_16_PIXELS = 65536;

// The result loses the alpha that the file carries but declares useless.
void drop_alpha(int base_type, Form* form) {
    form->alpha = false;
    if (base_type == 3) {
        form->out_bytes = 1;
        form->conversion = Conversion::grey_only;
        return;
    }
    form->out_bytes = 3;
    if (form->conversion == Conversion::swap) form->conversion = Conversion::drop_alpha;
}

}  // namespace

int form_from_header(const FileHeader& header, Form* form) {
    const int type = header.image_type;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return TGA_ERR_TYPE;
    if (!header.complete) return TGA_ERR_READ;
    if (header.width < 0 || header.height < 0) return TGA_ERR_TYPE;
    const int base = type >= 9 ? type - 8 : type;
    const int bits = header.bits_per_pixel;
    const bool alpha_bits = (header.descriptor & TGA_DESCRIPTOR_ALPHA_BITS) != 0;
    form->run_length = type >= 9;
    form->mapped = base == 1;
    form->top_first = (header.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0;
    form->right_to_left = (header.descriptor & TGA_DESCRIPTOR_RIGHT_TO_LEFT) != 0;
    form->in_bytes = decode_pixel_bytes(header.bits_per_pixel);
    switch (base) {
        case 1:
            if (bits != 8 && bits != 16) return TGA_ERR_TYPE;
            if (header.colour_map_type != 1) return TGA_ERR_COLORMAP;
            switch (header.colour_map_entry_bits) {
                case 15: form->alpha = false; break;
                case 16: form->alpha = alpha_bits; break;
                case 24: form->alpha = false; break;
                case 32: form->alpha = true; break;
                default: return TGA_ERR_COLORMAP;
            }
            form->conversion = bits == 8 ? Conversion::table_8 : Conversion::table_16;
            form->out_bytes = form->alpha ? 4 : 3;
            return TGA_OK;
        case 2:
            if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return TGA_ERR_TYPE;
            form->alpha = bits == 32 || (bits == 16 && alpha_bits);
            form->out_bytes = form->alpha ? 4 : 3;
            if (bits >= 24) {
                form->conversion = Conversion::swap;
            } else {
                const std::int64_t pixels = static_cast<std::int64_t>(header.width) * header.height;
                form->conversion = pixels >= TABLE_16_PIXELS ? Conversion::table_16 : Conversion::widen_16;
            }
            return TGA_OK;
        default:  // 3
            if (bits != 8 && bits != 16) return TGA_ERR_TYPE;
            form->alpha = bits == 16;
            form->out_bytes = form->alpha ? 4 : 1;
            form->conversion = bits == 8 ? Conversion::copy : Conversion::grey_alpha;
            return TGA_OK;
    }
}

void heed_attributes(const FileHeader& header, int attributes, Form* form) {
    if (!form->alpha || attributes < 0) return;
    // The descriptor's count is the file's own word on its pixels, where an area's
    // 0 is mostly the default its writer left in the field: the count wins.
    const bool counted = (header.descriptor & TGA_DESCRIPTOR_ALPHA_BITS) != 0;
    if ((attributes == ATTRIBUTES_NO_ALPHA && !counted) || attributes == ATTRIBUTES_UNDEFINED_IGNORE ||
        attributes == ATTRIBUTES_UNDEFINED_KEEP) {
        drop_alpha(header.image_type & 7, form);
        return;
    }
    form->alpha_vouched = attributes == ATTRIBUTES_ALPHA || attributes == ATTRIBUTES_PREMULTIPLIED;
    form->premultiplied = attributes == ATTRIBUTES_PREMULTIPLIED;
}

bool input_holds_picture(const FileHeader& header, const Form& form, std::int64_t input_size) {
    const std::int64_t pixel_count = static_cast<std::int64_t>(header.width) * header.height;
    const std::int64_t data_left = input_size - bytes_before_pixels(header);
    if (data_left < 0) return false;
    const std::int64_t most = form.run_length ? data_left / (1 + form.in_bytes) * 128 : data_left / form.in_bytes;
    return pixel_count <= most;
}

}  // namespace texturen::detail
