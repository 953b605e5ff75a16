// The query: what tga_info and tga_info_memory say a file declares, for every
// kind of file and every way its layout can be cut short or mislead, and that a
// file, its bytes in memory and a pipe of them all say the same.

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The low half goes first, as in the file format: 0x01020304 becomes 04 03 02 01.
void put32(Bytes& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// A TGA 2.0 footer pointing at `extension_offset`.
Bytes footer(std::uint32_t extension_offset, std::uint32_t developer_offset = 0) {
    Bytes out;
    put32(out, extension_offset);
    put32(out, developer_offset);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the terminating zero, which belongs to the signature: 17 characters and the
    // zero make 18, and with the two offsets the footer is 26 bytes.
    out.insert(out.end(), signature, signature + sizeof signature);
    return out;
}

// The top byte is widened to unsigned before its shift, because a promoted int shifted by 24 would
// overflow from 0x80 up, as with the offset 0xfffffff0 in the table. The lower three bytes fit an
// int.
std::uint32_t le32_at(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Writes no terminator and checks no bounds. Shorter texts end at the zeros the area was filled
// with, and a text as long as its field ends at nothing.
void put_text(Bytes& area, std::size_t offset, const std::string& text) {
    std::memcpy(area.data() + offset, text.data(), text.size());
}

// Overwrites two bytes in place, low byte first, where put16 appends.
void put16_at(Bytes& area, std::size_t offset, std::uint16_t value) {
    area[offset] = static_cast<std::uint8_t>(value & 0xff);
    area[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An extension area with every field set to something of its own: texts that
// fill their fields to the last byte (no zero), a comment line left empty
// between two, numbers that show a swapped byte or field.
Bytes full_area() {
    // The fields follow one another without gaps: 2 + 41 = 43 starts the comments, four lines of
    // 81 bytes lead to 367, and six 16-bit numbers lead to 379. A changed offset must keep this
    // chain, or one field overwrites part of the next.
    Bytes area(495, 0);
    put16_at(area, 0, 495);
    put_text(area, 2, std::string(41, 'A'));
    put_text(area, 43, "first line");
    // The third line, at 205 to 285. It uses all 81 bytes, so the reader has to supply the
    // terminating zero itself.
    put_text(area, 43 + 2 * 81, std::string(81, 'c'));
    const std::uint16_t date_time[6] = {12, 25, 2026, 10, 5, 9};
    for (int i = 0; i < 6; ++i) put16_at(area, 367 + 2 * static_cast<std::size_t>(i), date_time[i]);
    put_text(area, 379, "job 7");
    put16_at(area, 420, 1);
    put16_at(area, 422, 2);
    put16_at(area, 424, 3);
    put_text(area, 426, "painter");
    put16_at(area, 467, 213);
    area[469] = 'b';
    // Gives the bytes 30 20 10 00, which read low byte first make 0x00102030.
    for (int i = 0; i < 4; ++i) area[470 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x30 - 0x10 * i);
    put16_at(area, 474, 4);
    put16_at(area, 476, 3);
    put16_at(area, 478, 22);
    put16_at(area, 480, 10);
    // This and the next two offsets are four bytes wide in the file; the upper two bytes stay zero
    // from the fill.
    put16_at(area, 482, 0x1234);
    put16_at(area, 486, 0x2345);
    put16_at(area, 490, 0x3456);
    // Not zero, so a value taken from an area that should have been ignored can be told from the 0
    // expected then.
    area[494] = 2;
    return area;
}

Bytes joined(std::vector<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// What a case expects of the record; the fields not named stay as the bytes say,
// which the table's own checks compare.
struct Case {
    const char* name;
    Bytes bytes;
    int status;       // the query's
    int load_status;  // tga_load's
    // The two flags are separate because a footer can be recognised while the area it points at is
    // refused.
    bool has_footer;
    bool has_extension_area;
};

// A 3 x 2 picture of `bits` (whole bytes, distinct per pixel) of `type`.
Bytes picture(std::uint8_t type, std::uint8_t bits, const Bytes& before_pixels = {}, std::uint8_t id_length = 0) {
    // The caller keeps id_length equal to the size of before_pixels; nothing here checks it. At 24
    // bits the pixels are the bytes 1 to 18, so a picture without an ID is 18 + 18 = 36 bytes
    // long.
    TgaHeader h = header(type, 3, 2, bits);
    h.id_length = id_length;
    Bytes pixels;
    for (int i = 0; i < 3 * 2 * (bits / 8); ++i) pixels.push_back(static_cast<std::uint8_t>(i + 1));
    return tga_bytes(h, joined({before_pixels, pixels}));
}

Bytes mapped(std::uint8_t type) {
    TgaHeader h = header(type, 3, 2, 8);
    h.colour_map_type = 1;
    h.colour_map_first = 2;
    h.colour_map_length = 3;
    h.colour_map_bits = 24;
    h.descriptor = TGA_DESCRIPTOR_TOP_FIRST | TGA_DESCRIPTOR_RIGHT_TO_LEFT;
    h.x_origin = 0x1234;
    h.y_origin = 0x4321;
    // Three entries of three bytes. The first entry has index 2, so the valid indices are 2 to 4.
    const Bytes map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Uncompressed, six indices; encoded, one run packet of six.
    const Bytes indices = type == 1 ? Bytes{2, 3, 4, 2, 3, 4} : Bytes{0x85, 3};
    return tga_bytes(h, joined({map, indices}));
}

Bytes run_length(std::uint8_t type, std::uint8_t bits) {
    // The high bit marks a run and the low seven bits hold its length less one: 0x85 is 5 + 1 = 6
    // pixels, the whole 3 x 2 picture, followed by one pixel value.
    Bytes packet = {0x85};
    for (int i = 0; i < bits / 8; ++i) packet.push_back(static_cast<std::uint8_t>(0x40 + i));
    return tga_bytes(header(type, 3, 2, bits), packet);
}

std::vector<Case> cases() {
    const Bytes plain = picture(2, 24);
    const auto plain_size = static_cast<std::uint32_t>(plain.size());
    const Bytes rle = run_length(10, 24);  // 18 + 4 bytes: one packet for six pixels
    // 40 uncompressed pixels end at 18 + 120: an area at 18 lies inside them.
    Bytes long_row = tga_bytes(header(2, 40, 1, 24), Bytes(120, 7));
    // Claims 30 ID bytes and holds three. The query still succeeds and reports those three, while
    // loading fails.
    const Bytes truncated_id = tga_bytes(
        [] {
            TgaHeader h = header(2, 3, 2, 24);
            h.id_length = 30;
            return h;
        }(),
        {'a', 'b', 'c'});
    // 40000 is above what a signed 16-bit side can hold, so the query must report it unsigned even
    // though loading refuses it.
    TgaHeader wide = header(2, 40000, 2, 24);
    // The refused areas sit at exact limits. With 36 + 494 bytes before the footer, an area of 495
    // bytes at 36 overlaps the footer by one byte. At 0xfffffff0, adding 495 in 32 bits would wrap
    // to 479, which looks like a place inside the file, so the sum needs a wider type. After a run
    // the area may start at 22, because one four-byte packet can hold the picture. The last file
    // has 40 bytes, fewer than the 44 that a header and a footer need side by side.
    return {
        {"colour-mapped", mapped(1), TGA_OK, TGA_ERR_COLORMAP, false, false},
        {"true-colour", plain, TGA_OK, TGA_OK, false, false},
        {"grey-scale", picture(3, 8), TGA_OK, TGA_OK, false, false},
        {"run-length colour-mapped", mapped(9), TGA_OK, TGA_ERR_TYPE, false, false},
        {"run-length true-colour", rle, TGA_OK, TGA_ERR_TYPE, false, false},
        {"run-length grey-scale", run_length(11, 8), TGA_OK, TGA_ERR_TYPE, false, false},
        {"32-bit with an ID field", picture(2, 32, {'I', 'D', 0, '!'}, 4), TGA_OK, TGA_OK, false, false},
        {"empty", {}, TGA_ERR_READ, TGA_ERR_TYPE, false, false},
        {"header cut short", Bytes(plain.begin(), plain.begin() + 11), TGA_ERR_READ, TGA_ERR_READ, false, false},
        {"ID field cut short", truncated_id, TGA_OK, TGA_ERR_READ, false, false},
        {"pixels cut short", Bytes(plain.begin(), plain.end() - 1), TGA_OK, TGA_ERR_READ, false, false},
        {"sides above 32767", tga_bytes(wide, Bytes(8, 0)), TGA_OK, TGA_ERR_TYPE, false, false},
        {"15 bits", tga_bytes(header(2, 3, 2, 15), Bytes(12, 0)), TGA_OK, TGA_ERR_TYPE, false, false},
        {"footer and extension area", joined({plain, full_area(), footer(plain_size, 99)}), TGA_OK, TGA_OK, true, true},
        {"footer, extension area after one run", joined({rle, full_area(), footer(22)}), TGA_OK, TGA_ERR_TYPE, true,
         true},
        {"footer, extension area inside the least image data", joined({long_row, full_area(), footer(18)}), TGA_OK,
         TGA_OK, true, false},
        {"signature without an area", joined({plain, footer(0)}), TGA_OK, TGA_OK, true, false},
        {"extension area over the footer", joined({plain, Bytes(494, 0), footer(plain_size)}), TGA_OK, TGA_OK, true,
         false},
        {"extension area past the end", joined({plain, full_area(), footer(0xfffffff0u)}), TGA_OK, TGA_OK, true, false},
        {"a signature in too small a file", joined({Bytes(14, 0), footer(0)}), TGA_OK, TGA_ERR_TYPE, false, false},
    };
}

class Info : public ::testing::Test {
protected:
    // Declared before path, whose initialiser uses it; members are initialised in the order of
    // their declaration.
    std::string dir = scratch_dir();
    std::string path = dir + "/in.tga";
};

// The header's fields are the bytes' own, one at a time, and the ID field is the
// bytes after the header that the file holds.
void expect_header_of(const TgaInfo& info, const Bytes& bytes) {
    // Padded with zeros to a full header, so fields that a short file lacks are expected to be
    // zero. With 11 bytes, y_origin still keeps its low byte from offset 10.
    Bytes whole = bytes;
    whole.resize(bytes.size() < 18 ? 18 : bytes.size(), 0);
    auto le16 = [&](int at) { return static_cast<std::uint16_t>(whole[at] | whole[at + 1] << 8); };
    EXPECT_EQ(info.id_length, whole[0]);
    EXPECT_EQ(info.colour_map_type, whole[1]);
    EXPECT_EQ(info.image_type, whole[2]);
    EXPECT_EQ(info.colour_map_first, le16(3));
    EXPECT_EQ(info.colour_map_length, le16(5));
    EXPECT_EQ(info.colour_map_entry_bits, whole[7]);
    EXPECT_EQ(info.x_origin, le16(8));
    EXPECT_EQ(info.y_origin, le16(10));
    EXPECT_EQ(info.width, le16(12));
    EXPECT_EQ(info.height, le16(14));
    EXPECT_EQ(info.bits_per_pixel, whole[16]);
    EXPECT_EQ(info.descriptor, whole[17]);
    // The size is tested before the subtraction, which is unsigned and would wrap for a file
    // shorter than a header. For the cut ID field it gives the smaller of 21 - 18 = 3 and 30.
    const std::size_t held = bytes.size() < 18 ? 0 : std::min<std::size_t>(bytes.size() - 18, whole[0]);
    // The length, not a terminating zero, measures the ID field: one case holds a zero between its
    // bytes. A mismatch leaves this helper before the count is used as an index, but the calling
    // test goes on.
    ASSERT_EQ(info.id_bytes, held);
    EXPECT_EQ(Bytes(info.id, info.id + held), Bytes(bytes.begin() + 18, bytes.begin() + 18 + held));
    // A zero always follows the ID bytes, so an ID without zeros of its own can be read as a C
    // string.
    EXPECT_EQ(info.id[held], 0);
    EXPECT_EQ(info.file_size, static_cast<std::int64_t>(bytes.size()));
}

TEST_F(Info, EachKindOfFile) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TgaInfo info;
        // An empty vector may hand out a null pointer, and null is a different error,
        // TGA_ERR_OPEN, from an input of no bytes. The address of this byte keeps the empty case
        // about emptiness.
        const std::uint8_t none = 0;
        EXPECT_EQ(tga_info_memory(c.bytes.empty() ? &none : c.bytes.data(), c.bytes.size(), &info), c.status);
        expect_header_of(info, c.bytes);
        EXPECT_EQ(info.load_status, c.load_status);
        EXPECT_EQ(info.has_footer, c.has_footer);
        EXPECT_EQ(info.has_extension_area, c.has_extension_area);
        // Holds also where the file does contain a full area that the footer misplaces, as in the
        // case past the end.
        if (!c.has_extension_area) {
            EXPECT_EQ(info.attributes_type, 0);
        }
        if (c.has_footer) {
            // The offset starts the 26-byte footer and is reported as written, even when the area
            // it names is refused.
            EXPECT_EQ(info.extension_offset, le32_at(c.bytes, c.bytes.size() - 26));
        }
    }
}

TEST_F(Info, FootersOffsetsAndEveryFieldOfTheExtensionArea) {
    const Bytes plain = picture(2, 24);
    TgaInfo info;
    // The area starts at 36, right behind the pixels. The developer offset lies far beyond the 557
    // bytes of the file and is still expected back unchanged; its four different bytes would show
    // a wrong order.
    const Bytes file = joined({plain, full_area(), footer(static_cast<std::uint32_t>(plain.size()), 0x01020304)});
    ASSERT_EQ(tga_info_memory(file.data(), file.size(), &info), TGA_OK);
    EXPECT_EQ(info.extension_offset, plain.size());
    EXPECT_EQ(info.developer_offset, 0x01020304u);
    // Read from the area's own first two bytes.
    EXPECT_EQ(info.extension_size, 495);
    EXPECT_EQ(std::string(info.author), std::string(41, 'A'));  // all 41 bytes, no zero among them
    EXPECT_STREQ(info.comments[0], "first line");
    EXPECT_STREQ(info.comments[1], "");
    EXPECT_EQ(std::string(info.comments[2]), std::string(81, 'c'));
    EXPECT_STREQ(info.comments[3], "");
    const std::uint16_t date_time[6] = {12, 25, 2026, 10, 5, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(info.date_time[i], date_time[i]) << i;
    EXPECT_STREQ(info.job, "job 7");
    EXPECT_EQ(info.job_time[0], 1);
    EXPECT_EQ(info.job_time[1], 2);
    EXPECT_EQ(info.job_time[2], 3);
    EXPECT_STREQ(info.software_id, "painter");
    EXPECT_EQ(info.software_version, 213);
    EXPECT_EQ(info.software_letter, 'b');
    EXPECT_EQ(info.key_colour, 0x00102030u);  // bytes 30 20 10 00: B, G, R, A from the bottom byte up
    EXPECT_EQ(info.aspect_numerator, 4);
    EXPECT_EQ(info.aspect_denominator, 3);
    EXPECT_EQ(info.gamma_numerator, 22);
    EXPECT_EQ(info.gamma_denominator, 10);
    EXPECT_EQ(info.colour_correction_offset, 0x1234u);
    EXPECT_EQ(info.postage_stamp_offset, 0x2345u);
    EXPECT_EQ(info.scan_line_offset, 0x3456u);
    EXPECT_EQ(info.attributes_type, 2);
}

// tga_load's verdict without tga_load: the same status and sentence.
TEST_F(Info, LoadStatusAndReasonAreTgaLoads) {
    // Each case overwrites the same file. tga_load serves as the reference here, so the query and
    // the loader must change together, down to the wording of the reason.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        write_file(path, c.bytes);
        TgaInfo info;
        tga_info(path.c_str(), &info);
        TgaImage* image = tga_load(path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(info.load_status, image->status);
        EXPECT_STREQ(info.load_reason, image->reason);
        tga_free(image);
    }
}

TEST_F(Info, FileMemoryAndPipeSayTheSame) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        write_file(path, c.bytes);
        // Left uninitialised on purpose of the comparisons below: memcmp sees padding and the
        // unused tails of texts too, so the query has to set every byte of the record, not just
        // the fields it fills.
        TgaInfo from_file, from_memory, from_pipe;
        const std::uint8_t none = 0;
        const int file_status = tga_info(path.c_str(), &from_file);
        EXPECT_EQ(tga_info_memory(c.bytes.empty() ? &none : c.bytes.data(), c.bytes.size(), &from_memory), file_status);
        EXPECT_EQ(std::memcmp(&from_file, &from_memory, sizeof from_file), 0);

        // Small enough for the pipe's buffer: written whole before it is read.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        // Without closing the write end, the reader would wait for more bytes and never meet the
        // end of the input.
        close(ends[1]);
        // Linux's path to an open descriptor, which lets a function that takes a file name read
        // the pipe. The read end stays open until the query returns, so the buffered bytes are not
        // lost.
        const std::string pipe_path = "/proc/self/fd/" + std::to_string(ends[0]);
        EXPECT_EQ(tga_info(pipe_path.c_str(), &from_pipe), file_status);
        close(ends[0]);
        // This includes file_size. A pipe cannot tell its length beforehand, so the size has to
        // come from the bytes read.
        EXPECT_EQ(std::memcmp(&from_file, &from_pipe, sizeof from_file), 0);
    }
}

TEST_F(Info, InputsThatCannotBeRead) {
    TgaInfo info;
    // A directory counts as a read failure, a missing file as an open failure. Both still fill the
    // record, with -1 for a size that is not known.
    EXPECT_EQ(tga_info(dir.c_str(), &info), TGA_ERR_READ);
    EXPECT_EQ(info.load_status, TGA_ERR_READ);
    EXPECT_STREQ(info.load_reason, "it is a directory, not a file");
    EXPECT_EQ(info.file_size, -1);

    EXPECT_EQ(tga_info((dir + "/missing.tga").c_str(), &info), TGA_ERR_OPEN);
    EXPECT_EQ(info.load_status, TGA_ERR_OPEN);
    // The part after the colon is the system's text for the error, so this expectation depends on
    // the C library's wording and an untranslated locale.
    EXPECT_STREQ(info.load_reason, "the file could not be opened: No such file or directory");
    EXPECT_EQ(info.file_size, -1);
    EXPECT_EQ(info.image_type, 0);

    EXPECT_EQ(tga_info(nullptr, &info), TGA_ERR_OPEN);
    EXPECT_EQ(info.load_status, TGA_ERR_OPEN);
    // The size claims a whole header, so the null pointer must be noticed before any byte is read.
    EXPECT_EQ(tga_info_memory(nullptr, 18, &info), TGA_ERR_OPEN);
    EXPECT_EQ(info.load_status, TGA_ERR_OPEN);

    const Bytes plain = picture(2, 24);
    // The input itself is good, here and in the file below, so the status can come from nothing
    // but the absent record.
    EXPECT_EQ(tga_info_memory(plain.data(), plain.size(), nullptr), TGA_ERR_TYPE);
    write_file(path, plain);
    EXPECT_EQ(tga_info(path.c_str(), nullptr), TGA_ERR_TYPE);
}

// The query holds nothing back: a second file leaves no trace of the first.
TEST_F(Info, EveryFieldIsOverwritten) {
    const Bytes plain = picture(2, 24);
    // The area follows 18 header bytes, two ID bytes and 18 pixel bytes, at 38.
    const Bytes rich = joined({picture(2, 24, {'x', 'y'}, 2), full_area(), footer(18 + 2 + 18)});
    TgaInfo first, second;
    ASSERT_EQ(tga_info_memory(rich.data(), rich.size(), &first), TGA_OK);
    ASSERT_TRUE(first.has_extension_area);
    // The same record is filled again without being cleared, then compared with one that never saw
    // the rich file. Any text, ID byte or flag left over would differ.
    ASSERT_EQ(tga_info_memory(plain.data(), plain.size(), &first), TGA_OK);
    ASSERT_EQ(tga_info_memory(plain.data(), plain.size(), &second), TGA_OK);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_EQ(first.author[0], 0);
    EXPECT_EQ(first.id_bytes, 0);
}

// The layout's public macros: a header is TGA_HEADER_SIZE bytes, the ID field
// follows it, and the descriptor lies at TGA_DESCRIPTOR_OFFSET.
TEST(Layout, PublicMacrosPlaceTheHeaderAndItsDescriptor) {
    TgaHeader h = header(2, 1, 1, 24);
    h.id_length = 2;
    Bytes file = tga_bytes(h, {'i', 'd', 1, 2, 3});
    // Set in the finished bytes instead of through the header's field, so the macro's offset
    // itself is put to the test.
    file[TGA_DESCRIPTOR_OFFSET] = TGA_DESCRIPTOR_TOP_FIRST | TGA_DESCRIPTOR_RIGHT_TO_LEFT;
    TgaInfo info;
    ASSERT_EQ(tga_info_memory(file.data(), file.size(), &info), TGA_OK);
    EXPECT_EQ(info.descriptor, TGA_DESCRIPTOR_TOP_FIRST | TGA_DESCRIPTOR_RIGHT_TO_LEFT);
    EXPECT_STREQ(info.id, "id");
    EXPECT_EQ(file[TGA_HEADER_SIZE], 'i');
    // One byte short of a header is already too little: 17 bytes give a read error.
    ASSERT_EQ(tga_info_memory(file.data(), TGA_HEADER_SIZE - 1, &info), TGA_ERR_READ);
}

}  // namespace
