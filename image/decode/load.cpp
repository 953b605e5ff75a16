// The reader of uncompressed files: tga_load.

#include "decode/rows.h"
#include "decode/sources.h"
#include "format/layout.h"
#include "format/parse.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Everything after the source is open. Returns the status; sets image->pixels
// only on success.
int load_from(Source& in, TgaFileHeader* header, TgaImage* image) {
    const int status = tga_take_header(in, header, image);
    if (status != TGA_OK) return status;
    // The type decides first, so an empty file (type 0) is "not a TGA type" and a
    // truncated colour-mapped file still says colour-mapped.
    if (image->image_type == 1) return TGA_ERR_COLORMAP;
    if (image->image_type != 2 && image->image_type != 3) return TGA_ERR_TYPE;
    if (!header->complete) return TGA_ERR_READ;
    if (image->width < 0 || image->height < 0) return TGA_ERR_TYPE;
    // 15 bits and the like (tga_decode reads them).
    if (!tga_load_takes_depth(image->bits_per_pixel)) return TGA_ERR_TYPE;
    const int read = tga_read_to_end(in);  // a pipe: its size, as a file's
    if (read != TGA_OK) return read;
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
    tga_close_source(&in);
    return image;
}
