// Why a reader refused a file: the sentence in the record's `reason`, through
// tga_load, tga_decode and tga_decode_memory, for each rule that can refuse one;
// and the status codes' names and texts.

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the sentence that each reader leaves in its record when it refuses a file. A table pairs
// whole files, built byte by byte, with the sentence expected from tga_load and the one expected
// from both decoders; one test runs the three readers over every row. Each record passes through
// reason_of, which checks it, copies the sentence out and frees it. The other tests take paths and
// pointers that give no bytes at all, and the words for the status codes.
TgaHeader mapped_header(std::uint8_t type, std::uint8_t map_type, std::uint8_t entry_bits) {
    TgaHeader h = header(type, 2, 1, 8);
    h.colour_map_type = map_type;
    // The two entries are numbered 3 and 4, so a pixel value of 3 means the first one stored. At
    // 24 bits they fill 6 bytes ahead of the pixels, at 8 bits 2.
    h.colour_map_first = 3;
    h.colour_map_length = 2;
    h.colour_map_bits = entry_bits;
    return h;
}

// An ID field and a colour map that end at 18 + 10 + 200 * 3 = 628.
TgaHeader rle_with_map() {
    TgaHeader h = header(9, 4, 4, 8);
    h.id_length = 10;
    h.colour_map_type = 1;
    // 200 entries reach far past the 10 bytes the case puts after the header, so the file ends
    // before any pixel packet.
    h.colour_map_length = 200;
    h.colour_map_bits = 24;
    return h;
}

// One row: a complete file and what each reader must say of it. An empty sentence means that the
// reader accepts the file, as tga_load does with 24-bit grey-scale while the decoders refuse it.
struct Case {
    const char* name;
    Bytes bytes;
    const char* load;    // tga_load's reason
    const char* decode;  // tga_decode's and tga_decode_memory's
};

// Some rows break two rules and so pin down which one is reported. Type 9 is both run-length
// encoded and colour-mapped, and tga_load names the encoding; 40000 x 2 pixels with 6 bytes behind
// the header are also cut short, and the sentence names the side.
std::vector<Case> cases() {
    const char* const no_type_0 = "the header declares no image (image type 0)";
    // The image type is a header's third byte, here 'N', which is 78. With 20 bytes the file is
    // longer than a header, so it is not refused as too short instead.
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0};
    // Sizes in the sentences include the 18 header bytes: 10 x 10 pixels of 3 bytes ask for 18 +
    // 300 = 318, and 18 + 10 = 28 are there. The packet 0x81 is a run of two pixels, so the
    // 22-byte file holds 2 of its 90000. In the row with an index outside the map, six bytes are
    // the map, then 3 is its first entry and 9 lies past its last, 4.
    return {
        {"a good file", tga_bytes(header(2, 2, 1, 24), Bytes(6, 9)), "", ""},
        {"empty", {}, "the file is empty", "the file is empty"},
        {"PNG bytes", png, "image type 78 is not a TGA image type: this may not be a TGA file",
         "image type 78 is not a TGA image type: this may not be a TGA file"},
        {"image type 0", tga_bytes(header(0, 2, 1, 24), Bytes(6, 0)), no_type_0, no_type_0},
        {"header cut short", Bytes{0, 0, 2, 0, 0},
         "the file is shorter than its header says: it has 5 bytes, the header alone takes 18",
         "the file is shorter than its header says: it has 5 bytes, the header alone takes 18"},
        {"pixels cut short", tga_bytes(header(2, 10, 10, 24), Bytes(10, 0)),
         "the file is shorter than its header says: it has 28 bytes, the header asks for 318",
         "the file is shorter than its header says: it has 28 bytes, the header asks for 318"},
        {"run-length encoded, cut short", tga_bytes(header(10, 300, 300, 24), {0x81, 1, 2, 3}),
         "tga_load reads uncompressed files only, and this one is run-length encoded",
         "the file ends inside its run-length encoded pixels: 22 bytes do not hold 300 x 300 pixels"},
        {"run-length encoded, ID field and colour map cut short", tga_bytes(rle_with_map(), Bytes(10, 0)),
         "tga_load reads uncompressed files only, and this one is run-length encoded",
         "the file is shorter than its header says: it has 28 bytes, its ID field and colour map end at 628"},
        {"an index outside the map", tga_bytes(mapped_header(1, 1, 24), {1, 2, 3, 4, 5, 6, 3, 9}),
         "tga_load reads true-colour and grey-scale files only, and this one is colour-mapped",
         "a pixel's index lies outside the colour map, which holds the entries 3 to 4"},
        {"colour-mapped without a map", tga_bytes(mapped_header(1, 0, 0), {3, 4}),
         "tga_load reads true-colour and grey-scale files only, and this one is colour-mapped",
         "the image is colour-mapped, but the file holds no colour map"},
        {"map entries of 8 bits", tga_bytes(mapped_header(9, 1, 8), {1, 2, 0x81, 3}),
         "tga_load reads uncompressed files only, and this one is run-length encoded",
         "colour-map entries of 8 bits cannot be read: a colour map holds 15-, 16-, 24- or 32-bit entries"},
        {"true-colour of 12 bits", tga_bytes(header(2, 2, 1, 12), Bytes(4, 0)),
         "tga_load reads depths of whole bytes, and 12 bits are not",
         "a depth of 12 bits does not fit the image type: true-colour files have 15, 16, 24 or 32 bits"},
        {"grey-scale of 24 bits", tga_bytes(header(3, 2, 1, 24), Bytes(6, 0)), "",
         "a depth of 24 bits does not fit the image type: grey-scale files have 8 or 16 bits"},
        {"colour-mapped indices of 24 bits", tga_bytes(header(1, 2, 1, 24), Bytes(6, 0)),
         "tga_load reads true-colour and grey-scale files only, and this one is colour-mapped",
         "a depth of 24 bits does not fit the image type: colour-mapped files have 8- or 16-bit indices"},
        {"a side above 32767", tga_bytes(header(2, 40000, 2, 24), Bytes(6, 0)),
         "the header declares 40000 x 2 pixels: neither side may exceed 32767",
         "the header declares 40000 x 2 pixels: neither side may exceed 32767"},
        {"image type 12", tga_bytes(header(12, 2, 1, 24), Bytes(6, 0)),
         "image type 12 is not a TGA image type: this may not be a TGA file",
         "image type 12 is not a TGA image type: this may not be a TGA file"},
    };
}

class Reasons : public ::testing::Test {
protected:
    // Must stay declared before path, which is built from it: members are initialised in the order
    // of their declaration.
    std::string dir = scratch_dir();
    std::string path = dir + "/in.tga";

    // The reason a reader gives, with its status: empty exactly on TGA_OK.
    static std::string reason_of(TgaImage* image) {
        // A fatal assertion needs a function that returns void, so a null record is only noted
        // here and the next line leaves before it is read.
        EXPECT_NE(image, nullptr);
        if (!image) return "no record";
        // Holds in both directions: a refusal without a sentence fails, and so does a sentence
        // left on success.
        EXPECT_EQ(image->reason[0] == 0, image->status == TGA_OK) << image->reason;
        EXPECT_LT(std::strlen(image->reason), sizeof image->reason);
        // The sentence lies inside the record, so it is copied before tga_free releases it.
        std::string reason = image->reason;
        tga_free(image);
        return reason;
    }
};

TEST_F(Reasons, EachRuleThroughEachReader) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        write_file(path, c.bytes);
        EXPECT_EQ(reason_of(tga_load(path.c_str())), c.load);
        EXPECT_EQ(reason_of(tga_decode(path.c_str())), c.decode);
        // An empty vector may give a null data pointer, which has a refusal of its own. A real
        // address with size 0 makes the decoder say that the file is empty.
        const std::uint8_t none = 0;
        EXPECT_EQ(reason_of(tga_decode_memory(c.bytes.empty() ? &none : c.bytes.data(), c.bytes.size())), c.decode);
    }
}

TEST_F(Reasons, InputsThatCannotBeRead) {
    const std::string missing = "the file could not be opened: No such file or directory";
    EXPECT_EQ(reason_of(tga_load((dir + "/missing.tga").c_str())), missing);
    EXPECT_EQ(reason_of(tga_decode((dir + "/missing.tga").c_str())), missing);
    EXPECT_EQ(reason_of(tga_load(dir.c_str())), "it is a directory, not a file");
    EXPECT_EQ(reason_of(tga_decode(dir.c_str())), "it is a directory, not a file");
    // A null path gets the same opening words as a missing file, but no system error text after
    // them.
    EXPECT_EQ(reason_of(tga_load(nullptr)), "the file could not be opened");
    EXPECT_EQ(reason_of(tga_decode(nullptr)), "the file could not be opened");
    // 18 bytes would be a full header, so the length gives no cause for refusal and the null
    // pointer alone decides.
    EXPECT_EQ(reason_of(tga_decode_memory(nullptr, 18)), "there are no bytes to read: the data pointer is null");
}

TEST(StatusWords, EveryCodeHasItsNameAndText) {
    const struct {
        int status;
        const char* name;
    } codes[] = {
        {TGA_OK, "TGA_OK"},
        {TGA_ERR_TYPE, "TGA_ERR_TYPE"},
        {TGA_ERR_MEMORY, "TGA_ERR_MEMORY"},
        {TGA_ERR_COLORMAP, "TGA_ERR_COLORMAP"},
        {TGA_ERR_READ, "TGA_ERR_READ"},
        {TGA_ERR_OPEN, "TGA_ERR_OPEN"},
        {TGA_ERR_WRITE, "TGA_ERR_WRITE"},
    };
    std::vector<std::string> texts;
    for (const auto& code : codes) {
        EXPECT_STREQ(tga_status_name(code.status), code.name);
        const std::string text = tga_status_text(code.status);
        EXPECT_NE(text, "unknown status") << code.name;
        // Each text is held against those before it, so two codes sharing one text fail, whichever
        // comes first in the list.
        for (const std::string& other : texts) EXPECT_NE(text, other) << code.name;
        texts.push_back(text);
    }
    // Numbers that are no status code still give a string, never a null pointer.
    EXPECT_STREQ(tga_status_name(1), "unknown");
    EXPECT_STREQ(tga_status_name(-7), "unknown");
    EXPECT_STREQ(tga_status_text(-7), "unknown status");
}

}  // namespace
