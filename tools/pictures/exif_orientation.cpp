// A photo's EXIF orientation, read and applied.
//
// The eight values say where the stored picture's first row and first column
// lie as the photo is seen: 1 as stored, 2 mirrored left to right, 3 turned half
// round, 4 mirrored top to bottom, 5 mirrored along the diagonal from the top
// left, 6 turned a quarter clockwise, 7 mirrored along the other diagonal, 8
// turned a quarter anticlockwise (a phone held upright stores 6).

#include "exif_orientation.h"

#include <libexif/exif-data.h>

#include <cstring>

namespace {

constexpr int AS_STORED = 1;
constexpr int LAST_ORIENTATION = 8;

}  // namespace

int exif_orientation(const std::uint8_t* app1, std::size_t size) {
    ExifData* data = exif_data_new();
    if (!data) return AS_STORED;
    // Read as it is: following the standard, libexif would add the entries it
    // misses, with values of its own.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, app1, static_cast<unsigned int>(size));
    int orientation = AS_STORED;
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
        if (value >= AS_STORED && value <= LAST_ORIENTATION) orientation = value;
    }
    exif_data_unref(data);
    return orientation;
}

bool orientation_swaps_sides(int orientation) { return orientation >= 5 && orientation <= LAST_ORIENTATION; }

void place_oriented_rows(TgaImage* image, int orientation, const std::uint8_t* rows, int first_row, int count,
                         int stored_width, int stored_height, int pixel_bytes) {
    const std::size_t seen_width = static_cast<std::size_t>(image->width);
    const std::size_t seen_height = static_cast<std::size_t>(image->height);
    const std::size_t bytes = static_cast<std::size_t>(pixel_bytes);
    const std::size_t row_bytes = static_cast<std::size_t>(stored_width) * bytes;
    // Where the seen picture's pixel (u, v), v from the top, lies in the record.
    const auto at = [&](std::size_t u, std::size_t v) {
        return image->pixels + ((seen_height - 1 - v) * seen_width + u) * bytes;
    };
    const std::size_t last_x = static_cast<std::size_t>(stored_width) - 1;
    const std::size_t last_y = static_cast<std::size_t>(stored_height) - 1;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(i) * row_bytes;
        const std::size_t y = static_cast<std::size_t>(first_row) + static_cast<std::size_t>(i);
        if (orientation == AS_STORED) {
            std::memcpy(at(0, y), row, row_bytes);
            continue;
        }
        for (std::size_t x = 0; x <= last_x; ++x) {
            std::size_t u = x, v = y;
            switch (orientation) {
                case 2: u = last_x - x; break;
                case 3: u = last_x - x, v = last_y - y; break;
                case 4: v = last_y - y; break;
                case 5: u = y, v = x; break;
                case 6: u = last_y - y, v = x; break;
                case 7: u = last_y - y, v = last_x - x; break;
                case 8: u = y, v = last_x - x; break;
                default: break;
            }
            std::memcpy(at(u, v), row + x * bytes, bytes);
        }
    }
}
