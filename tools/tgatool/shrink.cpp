// A picture shrunk by the mean of the areas its new pixels cover.

#include "shrink.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The old pixels one new pixel covers along one side: the first of them and the
// share of each, summing to the ratio of the old side to the new one.
struct Span {
    int first;
    std::vector<double> shares;
};

std::vector<Span> spans(int from, int to) {
    std::vector<Span> result(static_cast<std::size_t>(to));
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * ratio, end = (i + 1) * ratio;
        Span& span = result[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(begin);
        for (int j = span.first; j < from && j < end; ++j) {
            const double low = j > begin ? j : begin, high = j + 1 < end ? j + 1 : end;
            span.shares.push_back(high - low);
        }
    }
    return result;
}

// The new side of `side` when the other one, `other`, becomes `longest`.
int in_proportion(int side, int other, int longest) {
    const long long scaled = (2LL * side * longest + other) / (2LL * other);
    return scaled < 1 ? 1 : static_cast<int>(scaled);
}

}  // namespace

std::uint8_t* shrink_to_fit(const TgaImage& image, int longest, int* width, int* height) {
    const int old_width = image.width, old_height = image.height, channels = image.bits_per_pixel / 8;
    if (old_width <= 0 || old_height <= 0 || channels < 1) return nullptr;
    int new_width = old_width, new_height = old_height;
    if (old_width > longest || old_height > longest) {
        new_width = old_width >= old_height ? longest : in_proportion(old_width, old_height, longest);
        new_height = old_height > old_width ? longest : in_proportion(old_height, old_width, longest);
    }
    const std::size_t row_bytes = static_cast<std::size_t>(new_width) * channels;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(row_bytes * new_height));
    if (!pixels) return nullptr;
    *width = new_width;
    *height = new_height;
    if (new_width == old_width && new_height == old_height) {
        std::memcpy(pixels, image.pixels, row_bytes * new_height);
        return pixels;
    }

    const std::vector<Span> columns = spans(old_width, new_width), rows = spans(old_height, new_height);
    const double area = static_cast<double>(old_width) / new_width * old_height / new_height;
    // One new row at a time: the old rows it covers, each shrunk along its width
    // and added by its share, so that the memory needed is a row's, not a picture's.
    std::vector<double> sum(row_bytes), across(row_bytes);
    const std::size_t old_row_bytes = static_cast<std::size_t>(old_width) * channels;
    for (int y = 0; y < new_height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        const Span& row_span = rows[static_cast<std::size_t>(y)];
        for (std::size_t r = 0; r < row_span.shares.size(); ++r) {
            const std::uint8_t* old_row = image.pixels + (row_span.first + r) * old_row_bytes;
            std::fill(across.begin(), across.end(), 0.0);
            for (int x = 0; x < new_width; ++x) {
                const Span& column_span = columns[static_cast<std::size_t>(x)];
                double* out = &across[static_cast<std::size_t>(x) * channels];
                for (std::size_t c = 0; c < column_span.shares.size(); ++c) {
                    const std::uint8_t* in = old_row + (column_span.first + c) * channels;
                    for (int k = 0; k < channels; ++k) out[k] += column_span.shares[c] * in[k];
                }
            }
            for (std::size_t i = 0; i < row_bytes; ++i) sum[i] += row_span.shares[r] * across[i];
        }
        std::uint8_t* new_row = pixels + static_cast<std::size_t>(y) * row_bytes;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const double mean = sum[i] / area + 0.5;
            new_row[i] = static_cast<std::uint8_t>(mean >= 255.0 ? 255.0 : mean);
        }
    }
    return pixels;
}

void lay_over_white(TgaImage* image) {
    const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
    std::uint8_t* pixels = image->pixels;
    // Forwards: each 3-byte pixel lands at or before the 4-byte one it comes from.
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned alpha = pixels[4 * i + 3];
        for (int k = 0; k < 3; ++k) {
            const unsigned value = pixels[4 * i + k] * alpha + 255U * (255U - alpha);
            pixels[3 * i + k] = static_cast<std::uint8_t>((value + 127U) / 255U);
        }
    }
    image->bits_per_pixel = 24;
}
