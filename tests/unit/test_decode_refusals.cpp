// The decoder's refusals: the status of each file it cannot decode, the header
// fields a refused record keeps, and paths and data that are not there.

#include "decode_fixture.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each row is a complete file held in memory, paired with the status it must give. Most files
// break one rule and keep the rest of the header valid, so the status points at that rule. The
// last rows also fix the order of the checks: an empty picture decodes, but a colour-mapped one
// with no map is refused even when its height is 0.
TEST_F(Decoder, StatusOfEachRefusal) {
    // Builds a 2 x 1 colour-mapped header, so an uncompressed case needs two indices after its
    // map. Valid indices run from first to first + length - 1. With first 5 and length 4 that is 5
    // to 8, so index 4 is refused. With first 256 it is 256 to 259, and the little-endian bytes 4,
    // 1 give 260, one past the end.
    auto with_map = [](std::uint8_t type, std::uint8_t bits, std::uint8_t map_type, std::uint16_t first,
                       std::uint16_t length, std::uint8_t entry_bits) {
        TgaHeader h = header(type, 2, 1, bits);
        h.colour_map_type = map_type;
        h.colour_map_first = first;
        h.colour_map_length = length;
        h.colour_map_bits = entry_bits;
        return h;
    };
    const Bytes map4(4 * 3, 7);  // four 24-bit entries
    // Takes its first argument by value, so map4 stays unchanged for the other cases that start
    // with it.
    auto plus = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Kept as a named object because the cut-short case needs both of its iterators from the same
    // vector; it takes 17 of the 18 header bytes.
    const Bytes full_header = tga_bytes(header(10, 1, 1, 24));
    TgaHeader empty_mapped = with_map(9, 8, 1, 0, 4, 24);
    // With no rows there are no indices to check, so a whole map and nothing after it must still
    // decode.
    empty_mapped.height = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        // In the run-length rows a packet byte with the top bit set is a run and one without it is
        // raw; the low seven bits hold the length minus one. So 0x81 repeats one pixel twice, and
        // 0x01 is followed by two pixels of its own.
        int status;
    } cases[] = {
        {"empty file", {}, TGA_ERR_TYPE},
        {"type 0", tga_bytes(header(0, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"type 4", tga_bytes(header(4, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"type 8", tga_bytes(header(8, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"type 32 (Huffman, never seen)", tga_bytes(header(32, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"true-colour of 8 bits", tga_bytes(header(2, 1, 1, 8), Bytes(1)), TGA_ERR_TYPE},
        {"true-colour of 31 bits", tga_bytes(header(10, 1, 1, 31), Bytes(5)), TGA_ERR_TYPE},
        {"grey of 24 bits", tga_bytes(header(3, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"grey of 1 bit", tga_bytes(header(11, 1, 1, 1), Bytes(2)), TGA_ERR_TYPE},
        {"24-bit indices", tga_bytes(with_map(1, 24, 1, 0, 4, 24), plus(map4, Bytes(6))), TGA_ERR_TYPE},
        {"width with the top bit set", tga_bytes(header(10, 0x8000, 1, 24)), TGA_ERR_TYPE},
        {"header cut short", Bytes(full_header.begin(), full_header.begin() + 17), TGA_ERR_READ},
        {"colour-mapped without a map", tga_bytes(with_map(1, 8, 0, 0, 4, 24), Bytes(2)), TGA_ERR_COLORMAP},
        {"map of 8-bit entries", tga_bytes(with_map(9, 8, 1, 0, 4, 8), Bytes(4 + 4)), TGA_ERR_COLORMAP},
        {"map of 0-bit entries", tga_bytes(with_map(1, 8, 1, 0, 4, 0), Bytes(2)), TGA_ERR_COLORMAP},
        {"index past the map", tga_bytes(with_map(1, 8, 1, 0, 4, 24), plus(map4, {3, 4})), TGA_ERR_COLORMAP},
        {"index below the first entry", tga_bytes(with_map(1, 8, 1, 5, 4, 24), plus(map4, {5, 4})), TGA_ERR_COLORMAP},
        {"16-bit index past the map", tga_bytes(with_map(1, 16, 1, 256, 4, 24), plus(map4, {0, 1, 4, 1})),
         TGA_ERR_COLORMAP},
        {"index past the map in a run", tga_bytes(with_map(9, 8, 1, 0, 4, 24), plus(map4, {0x81, 4})),
         TGA_ERR_COLORMAP},
        {"index past the map in a raw packet", tga_bytes(with_map(9, 8, 1, 0, 4, 24), plus(map4, {0x01, 3, 9})),
         TGA_ERR_COLORMAP},
        {"empty map", tga_bytes(with_map(1, 8, 1, 0, 0, 24), {0, 0}), TGA_ERR_COLORMAP},
        {"map cut short", tga_bytes(with_map(1, 8, 1, 0, 4, 24), Bytes(11)), TGA_ERR_READ},
        {"ID field longer than the file",
         [] {
             // The ID field claims 200 bytes where only 20 follow the header, so the file ends
             // before any pixel is reached.
             TgaHeader h = header(10, 1, 1, 24);
             h.id_length = 200;
             return tga_bytes(h, Bytes(20));
         }(),
         TGA_ERR_READ},
        {"uncompressed pixels one byte short", tga_bytes(header(2, 3, 1, 16), Bytes(5)), TGA_ERR_READ},
        {"right-to-left pixels one byte short",
         [] {
             // Three pixels of 3 bytes need 9 bytes and the file has 8. Descriptor bit 0x10 marks
             // the rows as right to left, so the shortage is also tested for mirrored rows.
             TgaHeader h = header(2, 3, 1, 24);
             h.descriptor = 0x10;
             return tga_bytes(h, Bytes(8));
         }(),
         TGA_ERR_READ},
        {"packets end early", tga_bytes(header(10, 4, 1, 24), {0x81, 1, 2, 3, 0x01, 1, 2, 3}), TGA_ERR_READ},
        {"raw packet cut short", tga_bytes(header(10, 4, 1, 24), {0x81, 1, 2, 3, 0x01, 1, 2, 3, 4}), TGA_ERR_READ},
        {"run cut short", tga_bytes(header(11, 4, 1, 16), {0x83, 1}), TGA_ERR_READ},
        {"no packets at all", tga_bytes(header(11, 4, 1, 8)), TGA_ERR_READ},
        {"40 bytes claiming 32767 x 32767", tga_bytes(header(10, 32767, 32767, 32), Bytes(22, 0xff)), TGA_ERR_READ},
        {"18 bytes claiming 4 GiB uncompressed", tga_bytes(header(2, 32767, 32767, 32)), TGA_ERR_READ},
        {"width 0: empty image", tga_bytes(header(10, 0, 9, 24)), TGA_OK},
        {"height 0, with a map: empty image", tga_bytes(empty_mapped, map4), TGA_OK},
        {"height 0, without a map: still no map", tga_bytes(header(9, 9, 0, 8)), TGA_ERR_COLORMAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded{decode(c.bytes)};
        // A fatal check, because the lines below dereference the record.
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.image->status, c.status);
        // Checks both directions: a refusal hands out no pixels, and a success has a non-null
        // pointer even for a picture of width 0.
        EXPECT_EQ(loaded.image->pixels != nullptr, c.status == TGA_OK);
    }
}

TEST_F(Decoder, RefusedFileKeepsItsHeaderFields) {
    // The header is valid and the data is a lone run byte with no pixel after it, so the failure
    // comes only once the header has been read. The type must stay 10, the file's own, and not
    // become the 2 that a decoded true-colour picture reports.
    Loaded refused{decode(tga_bytes(header(10, 640, 480, 24), {0x81}))};
    EXPECT_EQ(refused.image->status, TGA_ERR_READ);
    EXPECT_EQ(refused.image->image_type, 10);
    EXPECT_EQ(refused.image->bits_per_pixel, 24);
    EXPECT_EQ(refused.image->width, 640);
    EXPECT_EQ(refused.image->height, 480);
}

// The caller's limit on the result's bytes: every form at exactly its result's
// size decodes as tga_decode decodes it, one byte less is refused with both
// numbers, from a file and from memory; the result's size is the decoded form's
// (an extension area that drops the alpha makes a 32-bit file 24-bit), and the
// limit comes before the rules that look at the pixels, so a tiny file that
// claims gigabytes is refused by it without reserving them.
TEST_F(Decoder, CallersLimitOnTheResultsBytes) {
    struct Case {
        std::string name;
        Bytes file;
        // Bytes of one decoded pixel, not of the whole picture; the loop below multiplies it by W
        // and H.
        int result_bytes;
    };
    std::vector<Case> cases;
    for (const Form& form : every_form()) {
        for (bool run_length : {false, true}) {
            cases.push_back({std::string(form.name) + (run_length ? ", run-length" : ""),
                             file_of(form, TOP_FIRST, run_length), form.result_bits / 8});
        }
    }
    // The file stores 4 bytes a pixel but decodes to 3, so the limit must be measured against 45
    // bytes and not 60.
    cases.push_back({"32-bit, its alpha undefined by the extension area",
                     with_extension(file_of(true_colour(32, 8), 0, false), 2), 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.file);
        Loaded whole{tga_decode(path.c_str())};
        ASSERT_EQ(whole.image->status, TGA_OK);
        const std::uint64_t bytes = std::uint64_t{W} * H * static_cast<std::uint64_t>(c.result_bytes);
        // A limit equal to the result's size must pass, which makes the bound inclusive. A limit
        // of 0 must pass too, so it means no limit.
        for (const TgaDecodeOptions& options : {TgaDecodeOptions{bytes}, TgaDecodeOptions{0}}) {
            Loaded from_file{tga_decode_with(path.c_str(), &options)};
            expect_same_record(whole.image, from_file.image);
            Loaded from_memory{tga_decode_memory_with(c.file.data(), c.file.size(), &options)};
            expect_same_record(whole.image, from_memory.image);
        }
        // For a 24-bit result of 5 x 3 pixels this is 44, and the message must name both 45 and
        // 44.
        const TgaDecodeOptions tight{bytes - 1};
        const std::string reason = "the picture's 5 x 3 pixels take " + std::to_string(bytes) +
                                   " bytes decoded, more than the " + std::to_string(bytes - 1) + " allowed";
        for (TgaImage* refused :
             {tga_decode_with(path.c_str(), &tight), tga_decode_memory_with(c.file.data(), c.file.size(), &tight)}) {
            // The record goes into its holder before the first check that can leave the test.
            Loaded loaded{refused};
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->status, TGA_ERR_MEMORY);
            EXPECT_EQ(refused->pixels, nullptr);
            EXPECT_EQ(refused->reason, reason);
            EXPECT_EQ(refused->width, W);
            EXPECT_EQ(refused->height, H);
        }
    }
    // Null options are none; a tiny file claiming 4 GiB meets the limit first.
    const Bytes claim = tga_bytes(header(10, 32767, 32767, 32), Bytes(22, 0xff));
    // Without a limit the same 40 bytes fail for lack of data, which shows that the status below
    // comes from the limit.
    Loaded unlimited{tga_decode_memory_with(claim.data(), claim.size(), nullptr)};
    EXPECT_EQ(unlimited.image->status, TGA_ERR_READ);
    const TgaDecodeOptions gibibyte{std::uint64_t{1} << 30};
    // 32767 x 32767 x 4 is 4294705156, more than a signed 32-bit integer holds, so the exact
    // number in the message also shows that the size was not computed in one.
    Loaded limited{tga_decode_memory_with(claim.data(), claim.size(), &gibibyte)};
    EXPECT_EQ(limited.image->status, TGA_ERR_MEMORY);
    EXPECT_STREQ(limited.image->reason,
                 "the picture's 32767 x 32767 pixels take 4294705156 bytes decoded, more than the 1073741824 allowed");
}

TEST(DecoderOpen, MissingFileAndNullPath) {
    Loaded missing{tga_decode("/nonexistent/texturen/none.tga")};
    ASSERT_NE(missing.image, nullptr);
    EXPECT_EQ(missing.image->status, TGA_ERR_OPEN);
    EXPECT_EQ(missing.image->pixels, nullptr);
    Loaded null_path{tga_decode(nullptr)};
    ASSERT_NE(null_path.image, nullptr);
    EXPECT_EQ(null_path.image->status, TGA_ERR_OPEN);
    // A directory exists, so it is reported as a failed read and not as a failed open.
    Loaded directory{tga_decode(scratch_dir().c_str())};
    EXPECT_EQ(directory.image->status, TGA_ERR_READ);

    // From memory, null data is what a null path is; no bytes at all, an empty file.
    Loaded null_data{tga_decode_memory(nullptr, 100)};
    // The size of 100 claims data that a null pointer cannot supply, so the pointer decides the
    // outcome.
    ASSERT_NE(null_data.image, nullptr);
    EXPECT_EQ(null_data.image->status, TGA_ERR_OPEN);
    EXPECT_EQ(null_data.image->pixels, nullptr);
    const std::uint8_t byte = 2;
    // The pointer is valid but the size is 0, so the byte must not count as data. The status
    // matches that of the empty file in the first test, and the type stays 0 because no header was
    // there to read.
    Loaded no_bytes{tga_decode_memory(&byte, 0)};
    EXPECT_EQ(no_bytes.image->status, TGA_ERR_TYPE);
    EXPECT_EQ(no_bytes.image->image_type, 0);
}

}  // namespace
