// tgatool info on a file's ID field and TGA 2.0 extension area: as the module's
// writer signs them, as another writer fills every field, and a footer that only
// pixel bytes spell.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The version the writer signs a TGA 2.0 file with, as info shows it: 2.0 as "2.00".
std::string signed_version() {
    char text[16];
    // The minor number always takes at least two digits, because the file stores the version times
    // 100: a minor version of 7 reads as .07, not .7.
    std::snprintf(text, sizeof text, "%d.%02d", TEXTUREN_VERSION_MAJOR, TEXTUREN_VERSION_MINOR);
    return text;
}

}  // namespace

// Three files in turn: one signed by tgatool convert, one built here byte by byte with each shown
// field set, and one whose last pixels imitate a footer. The second is checked as text and as
// JSON, and its footer is used again for the third.
TEST_F(Tgatool, InfoShowsTheIdFieldAndTheExtensionArea) {
    make("in.tga", f_file(4, false, false));
    // Everything checked next is read from out.tga, so the test stops if it was not written.
    ASSERT_EQ(tool({"convert", "--rle", "--id", "a test picture", "--tga2", "in.tga", "out.tga"}).exit_status, 0);
    const Outcome text = tool({"info", "out.tga"});
    // Each line is searched for by itself, so neither the order nor further lines matter. A
    // failure prints the line and the whole report.
    for (const std::string& line : std::vector<std::string>{
             "  image ID         \"a test picture\"\n", "  author           none\n", "  comments         none\n",
             "  date and time    none\n", "  job              none, time 0:00:00\n",
             "  software         texturen, version " + signed_version() + "\n",
             "  key colour       #00000000 (A R G B)\n", "  pixel aspect     none\n", "  gamma            none\n",
             "  attributes type  3 (alpha)\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;

    // Another writer's area, every field set, and an ID field of bytes that are no text.
    Bytes extension(495, 0);
    // The area's size, low byte first: 0xef and 1, as 256 + 239 = 495.
    extension[0] = 495 & 0xff;
    extension[1] = 495 >> 8;
    // Writes no terminating zero, as the area is zeros already and the next one ends the text. The
    // caller must keep the text shorter than its field.
    const auto put_text = [&](std::size_t at, const std::string& text) {
        std::copy(text.begin(), text.end(), extension.begin() + static_cast<long>(at));
    };
    const auto put16_at = [&](std::size_t at, std::uint16_t value) {
        extension[at] = static_cast<std::uint8_t>(value & 0xff);
        extension[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    put_text(2, "A. Painter");
    put_text(43, "first line");
    // Comment lines are fields of 81 bytes each, so the second starts at 43 + 81 = 124.
    put_text(43 + 81, "second line");
    // In the order the format stores them: month, day, year, hour, minute, second. They fill bytes
    // 367 to 378, right before the job name at 379.
    const std::uint16_t stamp[6] = {12, 24, 2026, 18, 5, 9};
    for (int i = 0; i < 6; ++i) put16_at(367 + 2 * i, stamp[i]);
    put_text(379, "job 7");
    // The job time as hours, minutes and seconds, shown as 2:30:05.
    put16_at(420, 2);
    put16_at(422, 30);
    put16_at(424, 5);
    put_text(426, "Painter");
    // The version times 100, followed by a letter: 412 and 'b' are shown as 4.12b.
    put16_at(467, 412);
    extension[469] = 'b';
    // One 32-bit value with its low half first: 0x3344 and then 0x1122 make 0x11223344.
    put16_at(470, 0x3344);
    put16_at(472, 0x1122);
    // Two ratios, numerator before denominator: the pixel aspect 4/3 and the gamma 22/10, which is
    // shown as stored, not reduced.
    put16_at(474, 4);
    put16_at(476, 3);
    put16_at(478, 22);
    put16_at(480, 10);
    extension[494] = 4;
    TgaHeader h = header(2, 1, 1, 24);
    h.id_length = 3;
    // The header, the 3 bytes of the ID field and one 24-bit pixel: the area starts at 24.
    const std::size_t offset = 18 + 3 + 3;
    // The first three bytes are the ID field, none of them printable, and the other three the
    // pixel.
    Bytes rest{0x01, 0xff, 0x00, 10, 20, 30};
    rest.insert(rest.end(), extension.begin(), extension.end());
    // A single byte holds the offset only while it is below 256, and the three zeros after it are
    // its higher bytes. The next four are the developer directory's offset, 0 for none, and the
    // signature ends with its zero: 26 bytes in all.
    const Bytes footer{static_cast<std::uint8_t>(offset),
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       'T',
                       'R',
                       'U',
                       'E',
                       'V',
                       'I',
                       'S',
                       'I',
                       'O',
                       'N',
                       '-',
                       'X',
                       'F',
                       'I',
                       'L',
                       'E',
                       '.',
                       0};
    rest.insert(rest.end(), footer.begin(), footer.end());
    make("other.tga", tga_bytes(h, rest));
    const Outcome other = tool({"info", "other.tga"});
    for (const char* line :
         {"  image ID         3 bytes, not printable text\n", "  author           A. Painter\n",
          "  comments         first line / second line\n", "  date and time    2026-12-24 18:05:09\n",
          "  job              job 7, time 2:30:05\n", "  software         Painter, version 4.12b\n",
          "  key colour       #11223344 (A R G B)\n", "  pixel aspect     4/3\n", "  gamma            22/10\n",
          "  attributes type  4 (premultiplied alpha)\n"})
        EXPECT_NE(other.out.find(line), std::string::npos) << line << other.out;

    // repr() shows the line break between the comments as \n, where the text report joins them
    // with " / ". The ID that is no text is None in JSON, but its length of 3 is still given.
    const std::string check = std::string(R"(
import json, sys
o = json.loads(open(sys.argv[1]).read())
e = o['extension_area']
print(o['id'], o['id_length'], e['author'], repr(e['comments']), e['date_time'], e['job'], e['job_time'],
      e['software_id'], e['software_version'], hex(e['key_colour']), e['pixel_aspect_ratio'], e['gamma'],
      e['attributes_type'], e['attributes_meaning'])
)");
    write_file(dir + "/check.py", Bytes(check.begin(), check.end()));
    const Outcome json = tool({"info", "--json", "other.tga"});
    write_file(dir + "/other.json", Bytes(json.out.begin(), json.out.end()));
    const Outcome python = run("/usr/bin/python3", {"check.py", "other.json"}, dir, dir);
    EXPECT_EQ(python.out,
              "None 3 A. Painter 'first line\\nsecond line' 2026-12-24 18:05:09 job 7 2:30:05 Painter 4.12b "
              "0x11223344 4/3 22/10 4 premultiplied alpha\n")
        << python.err;

    // A footer that points into the pixels, where the image data cannot have ended
    // yet, is pixel bytes that spell one: no extension area, as the decoder takes it.
    Bytes pixels(4 * 201);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // Pixel byte 0 is at offset 18 of the file, so this index is where an area starting there
    // would have its last byte.
    pixels[494] = 0;  // the attributes type of an "area" at offset 18
    std::copy(footer.begin(), footer.end(), pixels.end() - static_cast<std::ptrdiff_t>(footer.size()));
    // The copied footer named offset 24. Its first byte now says 18, the first pixel, while the
    // 804 pixel bytes run up to offset 822, the end of the file.
    pixels[pixels.size() - 26] = 18;
    make("inside.tga", tga_bytes(header(2, 201, 1, 32), pixels));
    const Outcome inside = tool({"info", "inside.tga"});
    EXPECT_NE(inside.out.find("  extension area   none\n"), std::string::npos) << inside.out;
    // Checked besides the "none" above, so that no field of the supposed area is shown either.
    EXPECT_EQ(inside.out.find("attributes type"), std::string::npos) << inside.out;
    const Outcome inside_json = tool({"info", "--json", "inside.tga"});
    EXPECT_NE(inside_json.out.find("\"attributes_type\":null"), std::string::npos) << inside_json.out;
}
