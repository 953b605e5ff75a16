// The picture readers' fuzz target: any bytes read as a PNG, a JPEG and a WebP
// picture through tgatool's readers (tools/pictures). Each gives a record: on
// success one of the module's three forms with every pixel there, at most the
// cap's pixels, sides as the header declares them (swapped by a quarter-turning
// orientation); on a refusal a reason and no pixels. Under the address sanitizer
// every allocation the readers and their libraries make must stay below what a
// picture at the cap needs, whatever the bytes declare.

#include "fuzz_file.h"
#include "largest_allocation.h"
#include "pictures.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstring>

namespace {

// Pixels a picture may have here: small enough that the libraries' own buffers
// stay far below libFuzzer's memory limit, large enough for every seed.
constexpr std::int64_t MOST_PIXELS = std::int64_t{1} << 20;
// The most any one allocation may be: the pixels at four bytes, or libjpeg's
// coefficients of a progressive picture at eight, and its own scratch.
constexpr std::size_t ALLOCATION_BOUND = 8 * MOST_PIXELS + (std::size_t{24} << 20);

void check(const TgaImage* image, const PictureFacts& facts) {
    FUZZ_CHECK(image != nullptr);
    FUZZ_CHECK(std::memchr(image->reason, 0, sizeof image->reason) != nullptr);
    if (image->status != TGA_OK) {
        FUZZ_CHECK(image->pixels == nullptr);
        FUZZ_CHECK(image->reason[0] != 0);
        return;
    }
    FUZZ_CHECK(image->pixels != nullptr && image->reason[0] == 0);
    FUZZ_CHECK(image->bits_per_pixel == 8 || image->bits_per_pixel == 24 || image->bits_per_pixel == 32);
    FUZZ_CHECK(image->image_type == (image->bits_per_pixel == 8 ? 3 : 2));
    FUZZ_CHECK(image->width > 0 && image->height > 0);
    FUZZ_CHECK(std::int64_t{image->width} * image->height <= MOST_PIXELS);
    FUZZ_CHECK(facts.known && facts.orientation >= 1 && facts.orientation <= 8);
    const bool turned = facts.orientation >= 5;
    FUZZ_CHECK(image->width == (turned ? facts.height : facts.width));
    FUZZ_CHECK(image->height == (turned ? facts.width : facts.height));
    // Every byte is there to be read (the sanitizer sees a short buffer).
    const std::size_t bytes =
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * (image->bits_per_pixel / 8u);
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += image->pixels[i];
    FUZZ_CHECK(sum <= 255 * bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t no_bytes = 0;
    const std::uint8_t* bytes = size > 0 ? data : &no_bytes;
    for (const PictureFormat format : {PictureFormat::png, PictureFormat::jpeg, PictureFormat::webp}) {
        PictureFacts facts{};
        std::size_t largest = 0;
        TgaImage* image =
            counting_allocations(&largest, [&] { return picture_decode(format, bytes, size, &facts, MOST_PIXELS); });
        FUZZ_CHECK(largest <= ALLOCATION_BOUND);
        check(image, facts);
        tga_free(image);
    }
    return 0;
}
