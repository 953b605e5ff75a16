// tgatool copy: any picture as a file the viewer takes.

#include "batch.h"
#include "tgatool.h"

namespace {

// copy IN OUT for one file. The decoder's forms are exactly those the writer
// stores under the same image type, so the copy is the same picture in the
// module's own layout.
int copy_file(const char* in, const char* out) { return rewrite_picture(in, out, nullptr); }

int run(const Arguments& arguments) { return run_one_or_batch(arguments, "copied", copy_file); }

}  // namespace

extern const Command COPY_COMMAND = {
    "copy",
    "",
    "IN OUT",
    "writes IN as a file the viewer takes, in the module's own layout",
    "Reads IN (any TGA file: run-length encoded or not, colour-mapped, 15-, 16-, 24- or 32-bit true-colour, 8- or "
    "16-bit grey-scale, any origin" TGATOOL_PICTURES_TOO
    ") and writes it to OUT uncompressed, without an ID field or colour map, rows bottom first: 8-bit grey-scale, "
    "24-bit colour, or 32-bit colour when IN has alpha. The viewer and every reader of uncompressed TGA files take "
    "it: 'tgatool copy IN textur.tga'. It is the plain form of the viewer's own files: IN's ID field and extension "
    "area (author, comments, date...) are left out, and so a picture whose alpha is 0 in every pixel decodes opaque "
    "from it (the viewer's reader keeps the bytes as they are); 'tgatool convert' keeps all of them.\n"
    "OUT named *.png is written as PNG. A write that fails leaves no new OUT behind, and an OUT that was there, IN "
    "itself among them, as it was.\n",
    nullptr,
    "Exit status: 0 when OUT was written, 1 when IN was refused or the write failed, 2 a usage error.\n",
    TAKES_BATCH | TAKES_STREAMS | WRITES_LAST_FILE | READS_PICTURES,
    nullptr,
    0,
    run,
};
