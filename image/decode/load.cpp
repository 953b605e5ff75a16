// The reader of uncompressed files: tga_load.

#include "decode/rows.h"
#include "decode/sources.h"
#include "format/layout.h"
#include "format/parse.h"
#include "format/reasons.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Everything after the source is open. Returns the status; sets image->pixels
// only on success.
int load_from(Source& in, TgaFileHeader* header, TgaImage* image) {
    int status = tga_take_header(in, header, image);
    // The header's rules first, so that a pipe the header refuses is not read on;
    // then, once a pipe is read to its end, the size too, as for a file.
    if (status == TGA_OK) status = tga_load_status(*header, in.size);
    if (status == TGA_OK) status = tga_read_to_end(in);
    if (status == TGA_OK) status = tga_load_status(*header, in.size);
    if (status != TGA_OK) return status;
    return tga_read_pixel_block(in, *header, tga_bytes_per_pixel(image->bits_per_pixel), &image->pixels);
}

}  // namespace

TgaImage* tga_load(const char* path) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    Source in;
    TgaFileHeader header{};
    image->status = tga_open_source(path, &in);
    if (image->status == TGA_OK) image->status = load_from(in, &header, image);
    tga_explain(image, tga_refusal_of(in, header, true));
    tga_close_source(&in);
    return image;
}
