// What tga_decode makes of a file, from the query's record alone: tga_decode_form.
// The same rules as the decoder's own steps (decode/decode.cpp), on the header,
// the extension area's attributes type and the input's size that the record holds.

#include "decode/form.h"
#include "format/parse.h"
#include "format/read.h"
#include "format/reasons.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstring>

using namespace texturen::detail;

int tga_decode_form(const TgaInfo* info, TgaForm* form) {
    if (!info || !form) return TGA_ERR_TYPE;
    std::memset(form, 0, sizeof *form);
    if (info->file_size < 0) {
        // The query read nothing: the decoder fails alike, before any rule.
        form->status = info->load_status;
        std::memcpy(form->reason, info->load_reason, sizeof form->reason);
        return TGA_OK;
    }
    const FileHeader header = header_of(*info);
    Form decoded{};
    int status = form_from_header(header, &decoded);
    if (status == TGA_OK) {
        if (decoded.alpha) {
            heed_attributes(header, info->has_extension_area ? info->attributes_type : NO_EXTENSION_AREA, &decoded);
        }
        form->image_type = result_image_type(decoded);
        form->bits_per_pixel = result_bits(decoded);
        form->alpha = decoded.alpha;
        form->premultiplied = decoded.premultiplied;
        if (!input_holds_picture(header, decoded, info->file_size)) status = TGA_ERR_READ;
    }
    form->status = status;
    Refusal refusal{};
    refusal.header = header;
    refusal.input_size = info->file_size;
    put_reason(status, refusal, form->reason);
    return TGA_OK;
}
