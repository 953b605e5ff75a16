// The picture readers' fuzz target: any bytes read as a PNG, a JPEG and a WebP
// picture through tgatool's readers (tools/pictures). Each gives a record: on
// success one of the module's three forms with every pixel there, at most the
// cap's bytes, sides as the header declares them (swapped by a quarter-turning
// orientation); on a refusal a reason and no pixels. What the header alone
// tells (picture_describe) is the decode's refusal where it refuses, and its
// sides and form where both read the picture. Under the address sanitizer every
// allocation the readers and their libraries make must stay below what a
// picture at the cap needs, whatever the bytes declare, and the header's reading
// below the libraries' own scratch.

#include "fuzz_file.h"
#include "largest_allocation.h"
#include "pictures.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstring>

namespace {

// Bytes a picture's pixels may take here: small enough that the libraries' own
// buffers stay far below libFuzzer's memory limit, large enough for every seed.
constexpr std::uint64_t MOST_BYTES = std::uint64_t{4} << 20;
// The libraries' scratch beside a picture: text and profile chunks, markers.
constexpr std::size_t SCRATCH_BOUND = std::size_t{24} << 20;
// The most any one allocation may be: the pixels, or libjpeg's coefficients of a
// progressive picture at eight bytes a pixel (a grey one takes a byte a pixel of
// the cap), and the scratch.
constexpr std::size_t ALLOCATION_BOUND = 8 * MOST_BYTES + SCRATCH_BOUND;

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
    FUZZ_CHECK(std::uint64_t(image->width) * std::uint64_t(image->height) * (image->bits_per_pixel / 8u) <= MOST_BYTES);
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
        PictureFacts facts{}, header_facts{};
        std::size_t largest = 0, largest_header = 0;
        TgaImage* image =
            counting_allocations(&largest, [&] { return picture_decode(format, bytes, size, &facts, MOST_BYTES); });
        FUZZ_CHECK(largest <= ALLOCATION_BOUND);
        check(image, facts);
        TgaImage* described = counting_allocations(
            &largest_header, [&] { return picture_describe(format, bytes, size, &header_facts, MOST_BYTES); });
        FUZZ_CHECK(largest_header <= SCRATCH_BOUND);
        FUZZ_CHECK(described != nullptr && described->pixels == nullptr);
        FUZZ_CHECK(facts.known == header_facts.known && facts.width == header_facts.width &&
                   facts.height == header_facts.height && facts.channels == header_facts.channels &&
                   facts.bits == header_facts.bits && facts.orientation == header_facts.orientation);
        if (described->status != TGA_OK) {
            FUZZ_CHECK(image->status == described->status && std::strcmp(image->reason, described->reason) == 0);
        } else if (image->status == TGA_OK) {
            FUZZ_CHECK(image->width == described->width && image->height == described->height &&
                       image->bits_per_pixel == described->bits_per_pixel);
        }
        tga_free(described);
        tga_free(image);
    }
    return 0;
}
