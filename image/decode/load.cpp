// The reader of uncompressed files: tga_load.

#include "decode/rows.h"
#include "format/layout.h"
#include "format/parse.h"
#include "format/read.h"
#include "format/reasons.h"
#include "source/source.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>

using namespace texturen::detail;

namespace {

// Everything after the source is open. Returns the status; sets image->pixels
// only on success.
int load_from(Source& in, FileHeader* header, TgaImage* image) {
    int status = take_header(in, header, image);
    // The header's rules first, so that a pipe the header refuses is not read on;
    // then, once a pipe is read to its end, the size too, as for a file.
    if (status == TGA_OK) status = load_status(*header, input_size(in));
    if (status == TGA_OK) status = read_to_end(in);
    if (status == TGA_OK) status = load_status(*header, input_size(in));
    if (status != TGA_OK) return status;
    return read_pixel_block(in, *header, load_pixel_bytes(image->bits_per_pixel), &image->pixels);
}

}  // namespace

TgaImage* tga_load(const char* path) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    Source in;
    FileHeader header{};
    image->status = open_source(path, HEADER_SIZE, &in);
    if (image->status == TGA_OK) image->status = load_from(in, &header, image);
    explain(image, refusal_of(in, header, true));
    close_source(&in);
    return image;
}
