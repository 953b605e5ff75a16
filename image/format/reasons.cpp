// Why a reader refused a file.

#include "format/reasons.h"

#include <cstdio>

void tga_explain(TgaImage* image, const TgaRefusal& refusal) {
    (void)refusal;
    std::snprintf(image->reason, sizeof image->reason, "%s",
                  image->status == TGA_OK ? "" : tga_status_text(image->status));
}
