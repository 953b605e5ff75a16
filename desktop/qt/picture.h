// Between the module's record and QImage: a decoded picture becomes a QImage
// without a copy of its pixels, and a QImage becomes a record for the writer.
//
// The module lays rows bottom first, QImage top first. Where the plugin holds
// the file's bytes it lets the module do the turn: it hands the decoder the file
// with its descriptor's top-first bit inverted, so the rows come out top first,
// and it inverts the bit in what the writer makes of rows given top first. A
// file on disk is decoded by its name instead, as the module streams it, and
// its rows are turned after.

#ifndef TEXTUREN_DESKTOP_QT_PICTURE_H
#define TEXTUREN_DESKTOP_QT_PICTURE_H

#include "texturen/tga.h"

#include <QByteArray>
#include <QImage>

// Decodes the whole file in `bytes` with tga_decode_memory into a picture whose
// rows are top first. `bytes` is changed during the call and given back as it
// was. The record is the caller's, as from tga_decode.
TgaImage* decode_top_first(QByteArray& bytes);

// The QImage of a record decoded by decode_top_first, or flipped (tga_flip_rows) with status TGA_OK: 8-bit
// grey as Format_Grayscale8, R, G, B as Format_RGB888 and R, G, B, A as
// Format_RGBA8888 (straight alpha), the record's bytes exactly. Takes over the
// record and its pixels (the image frees them when its last copy goes); a null
// image when it cannot hold them.
QImage image_of_record(TgaImage* record);

// How the writer is to store a picture.
enum class StoredAs { picture_format, true_colour, colour_mapped, grey };

// The file tga_encode makes of `image` in the form asked for, rows top first:
// 8-bit grey for Format_Grayscale8 and Grayscale16 or when grey is asked (in the
// module's grey, tga_to_grey), R, G, B, A when the image has an alpha channel,
// R, G, B otherwise. Returns tga_encode's status (TGA_ERR_TYPE for a picture the
// format cannot hold: empty, or a side above 32767).
int encode_top_first(const QImage& image, StoredAs form, const TgaWriteOptions& options, QByteArray* file);

#endif
