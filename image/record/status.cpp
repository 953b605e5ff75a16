// Status texts, one switch for every caller. Each must hold for every operation
// that gives its code: both readers, the writer and the screenshot.

#include "texturen/tga.h"

const char* tga_status_text(int status) {
    switch (status) {
        case TGA_OK: return "the operation succeeded";
        case TGA_ERR_TYPE: return "the image type, depth or size is not supported";
        case TGA_ERR_MEMORY: return "there is not enough memory";
        case TGA_ERR_COLORMAP: return "the colour-mapped image cannot be read";
        case TGA_ERR_READ: return "the file is shorter than its header says, or could not be read";
        case TGA_ERR_OPEN: return "the file could not be opened";
        case TGA_ERR_WRITE: return "the file could not be written completely";
        default: return "unknown status";
    }
}
