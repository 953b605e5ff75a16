// tgatool info on TGA files: what each declares and why the viewer refuses it,
// as text, as JSON (through Python's parser) and on stderr.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The keys that say what the file declares, and what the decoder made of it.
constexpr const char* JSON_DECLARED = R"(
import os
for o in objects:
    print(os.path.basename(o['file']), o['colour_map_type'], o['colour_map_length'], o['colour_map_entry_bits'],
          o['colour_map_first'], o['origin'], o['alpha_bits'], o['attributes_type'], o['decode_status'])
)";

// The stderr lines of `tgatool info` for refused files: "tgatool: FILE: reason".
std::string refusal_lines(const std::vector<std::pair<std::string, std::string>>& refusals) {
    // Entries keep the order in which they are passed in, because callers compare the result with
    // the whole of stderr in one go. A reason comes without the "tgatool: FILE: " prefix and
    // without a line end, as both are added here. An empty list gives an empty string.
    std::string out;
    for (const auto& [file, reason] : refusals) out += "tgatool: " + file + ": " + reason + "\n";
    return out;
}

// The cases are written to disk first and then handed to a single info run, so one string
// comparison covers the order of the files, their status numbers and names, the reasons and the
// remedies. A case added to the table therefore needs no further code unless its file has to be
// made in a special way.
TEST_F(Tgatool, InfoJsonSaysWhyEachKindOfFileIsRefused) {
    // A file of no picture format at all, here a text, is read as TGA.
    const std::string text = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    // Read as a header, the text explains the numbers expected below: byte 2 is 'v', type 118;
    // bytes 12 and 13 are 'h' and 't', low byte first, 0x7468 or width 29800; 't' and 'p' give
    // height 28788; ':' gives 58 bits, rounded up to 8 bytes. Byte 17 is '/', 0x2f, whose bit 0x20
    // means top-down. Changing the text changes all of these.
    const Bytes not_a_picture(text.begin(), text.end());
    // A header with no pixels behind it, 18 bytes long. The cut_header case takes the first 17 of
    // them, the longest file that still lacks a full header.
    const Bytes full_header = tga_bytes(header(2, 1, 1, 24));
    // The tail of the remedy sentence. The code below puts "tgatool copy" and the file's name in
    // front of it, once for the JSON line and once for stderr.
    const std::string copy = " textur.tga makes one it takes";
    struct Case {
        // The name also decides how the file is made: "a_directory" becomes a directory and
        // "missing.tga" is not created. Their bytes are ignored.
        std::string name;
        Bytes bytes;
        // The reader's status, not the viewer's verdict. f16.tga and no_pixels.tga have TGA_OK
        // here and are refused all the same.
        int status;
        // Begins with whether the viewer accepts the file, then image type, depth, width, height,
        // bytes per pixel and row order, with None where no header could be read. After "| " comes
        // the reason, or None for an accepted file. The loop below cuts the reason out at that
        // mark, so it must be present and must not occur earlier in the text.
        std::string summary;  // Python's line up to the status text
        bool remedy;          // tgatool copy makes one the viewer takes
    } cases[] = {
        {"f24.tga", f_file(3, false, false), TGA_OK, "True 2 24 5 7 3 bottom-up | None", false},
        {"f32_top.tga", f_file(4, true, true), TGA_OK, "True 2 32 5 7 4 top-down | None", false},
        {"f8.tga", f_file(1, false, false), TGA_OK, "True 3 8 5 7 1 bottom-up | None", false},
        {"f16.tga", tga_bytes(header(2, 5, 7, 16), Bytes(70)), TGA_OK,
         "False 2 16 5 7 2 bottom-up | the viewer takes 8-, 24- and 32-bit pictures, not 16-bit ones", true},
        {"f_rle.tga", f_rle_file(), TGA_ERR_TYPE,
         "False 10 24 5 7 3 top-down | the viewer takes uncompressed files only, and this one is run-length "
         "encoded",
         true},
        {"f_mapped.tga", f_mapped_file(), TGA_ERR_COLORMAP,
         "False 1 8 5 7 1 bottom-up | the viewer takes true-colour and grey-scale files only, and this one is "
         "colour-mapped",
         true},
        {"no_pixels.tga", tga_bytes(header(2, 0, 9, 24)), TGA_OK,
         "False 2 24 0 9 3 bottom-up | the picture is empty: its width or height is 0", false},
        {"mapped.tga", tga_bytes(header(1, 2, 2, 8), Bytes(4)), TGA_ERR_COLORMAP,
         "False 1 8 2 2 1 bottom-up | the image is colour-mapped, but the file holds no colour map", false},
        {"rle.tga", tga_bytes(header(10, 640, 480, 24), Bytes(10)), TGA_ERR_TYPE,
         "False 10 24 640 480 3 bottom-up | the file ends inside its run-length encoded pixels: 28 bytes do not "
         "hold 640 x 480 pixels",
         false},
        {"depth15.tga", tga_bytes(header(2, 2, 1, 15), Bytes(4)), TGA_ERR_TYPE,
         "False 2 15 2 1 2 bottom-up | the viewer's reader takes depths of whole bytes, and 15 bits are not", true},
        {"huge.tga", tga_bytes(header(3, 0x8000, 1, 8)), TGA_ERR_TYPE,
         "False 3 8 32768 1 1 bottom-up | the header declares 32768 x 1 pixels: neither side may exceed 32767", false},
        {"short.tga", tga_bytes(header(2, 3, 2, 24), Bytes(17)), TGA_ERR_READ,
         "False 2 24 3 2 3 bottom-up | the file is shorter than its header says: it has 35 bytes, the header "
         "asks for 36",
         false},
        {"cut_header.tga", Bytes(full_header.begin(), full_header.begin() + 17), TGA_ERR_READ,
         "False None None None None None None | the file is shorter than its header says: it has 17 bytes, "
         "the header alone takes 18",
         false},
        {"empty.tga", {}, TGA_ERR_TYPE, "False None None None None None None | the file is empty", false},
        {"not_tga.tga", not_a_picture, TGA_ERR_TYPE,
         "False 118 58 29800 28788 8 top-down | image type 118 is not a TGA image type: this may not be a TGA file",
         false},
        {"a_directory", {}, TGA_ERR_READ, "False None None None None None None | it is a directory, not a file", false},
        {"missing.tga",
         {},
         TGA_ERR_OPEN,
         "False None None None None None None | the file could not be opened: No such file or directory",
         false},
    };
    // Filled in table order, which the last part of the test relies on when it picks files by
    // index.
    std::vector<std::string> files;
    std::string expected;
    std::vector<std::pair<std::string, std::string>> refusals;
    for (const Case& c : cases) {
        if (c.name == "a_directory") {
            ASSERT_EQ(mkdir((dir + "/" + c.name).c_str(), 0755), 0);
        } else if (c.name != "missing.tga") {
            // An empty byte list still creates a file, as empty.tga needs: it must be found and
            // reported as empty, not as missing.
            make(c.name, c.bytes);
        }
        const std::string path = dir + "/" + c.name;
        files.push_back(path);
        expected += c.name + " " + std::to_string(c.status) + " ";
        // The last branch takes whatever is left as TGA_ERR_OPEN, so a case with a further status
        // needs a branch of its own or it is expected under the wrong name.
        expected += c.status == TGA_OK             ? "TGA_OK"
                    : c.status == TGA_ERR_TYPE     ? "TGA_ERR_TYPE"
                    : c.status == TGA_ERR_COLORMAP ? "TGA_ERR_COLORMAP"
                    : c.status == TGA_ERR_READ     ? "TGA_ERR_READ"
                                                   : "TGA_ERR_OPEN";
        // The status text is asked of the module, so rewording it there does not break this test.
        // The remedy is expected with the bare file name here, whereas the stderr lines below
        // carry the full path that was passed to the tool.
        expected += " " + c.summary + " | " + tga_status_text(c.status) + " | " +
                    (c.remedy ? "tgatool copy " + c.name + copy : "None") + "\n";
        // Skips the two characters of the mark itself: "True 2 24 5 7 3 bottom-up | None" leaves
        // "None".
        const std::string reason = c.summary.substr(c.summary.find("| ") + 2);
        // An accepted file adds nothing, since stderr lists refusals alone. Where copy can help,
        // the remedy follows the reason after a colon, on the same line.
        if (reason != "None") refusals.push_back({path, reason + (c.remedy ? ": tgatool copy " + path + copy : "")});
    }
    // Starts at 0 while 1 is expected, so the check further down cannot pass on a value that was
    // not filled in.
    int exit_status = 0;
    std::string err;
    EXPECT_EQ(json_summary(files, &exit_status, &err), expected);
    // One refused file is enough for exit status 1, even though the first three were accepted.
    EXPECT_EQ(exit_status, 1);
    // Every refusal on stderr as well, one line each, so that scripts see them.
    EXPECT_EQ(err, refusal_lines(refusals));

    // Every file accepted: success, and nothing on stderr.
    const Outcome accepted = tool({"info", "--json", files[0], files[1], files[2]});
    // These are the first three cases of the table, the ones whose summary starts with True. A
    // refused case placed before them would break this check.
    EXPECT_EQ(accepted.exit_status, 0);
    EXPECT_EQ(accepted.err, "");
}

// Colour map, origin and alpha as the file declares them, whatever the decoder
// makes of them.
TEST_F(Tgatool, InfoJsonShowsTheColourMapOriginAndAlphaTheFileDeclares) {
    TgaHeader bottom_right = header(2, 1, 1, 32);
    bottom_right.descriptor = 0x18;  // 8 alpha bits, right to left
    TgaHeader top_right = header(3, 1, 1, 16);
    // 0x31 is 0x20 (top row first) plus 0x10 (right to left) plus 1 alpha bit, hence top-right and
    // 1 below.
    top_right.descriptor = 0x31;
    Bytes with_extension = tga_bytes(header(2, 1, 1, 32), Bytes(4, 9));
    // The 18 header bytes and the 4 pixel bytes put the extension area at offset 22. It has to be
    // noted before the file grows, as the footer points back to it.
    const std::size_t extension_at = with_extension.size();
    with_extension.resize(extension_at + 495, 0);
    // Stored low byte first: 0xef and 0x01 make 0x01ef, which is 495.
    with_extension[extension_at] = 0xef;  // the area's size, 495
    with_extension[extension_at + 1] = 0x01;
    // Offset 494 is the last byte of the 495-byte area. The descriptor of this file counts no
    // alpha bits, so the expected line shows 0 alpha bits next to attributes type 2: the two are
    // reported separately and not reconciled.
    with_extension[extension_at + 494] = 2;  // attributes type: undefined alpha, to be kept
    // The footer starts with the area's offset as four bytes, lowest first: 22, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        with_extension.push_back(static_cast<std::uint8_t>(extension_at >> shift));
    // The offset of the developer directory, where 0 means there is none.
    with_extension.insert(with_extension.end(), 4, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the terminating zero, which belongs to the signature: 17 characters and the
    // zero make 18 bytes, and with the two offsets the footer has its 26. Dropping the zero would
    // leave the footer one byte short, and it would no longer be found at the file's end.
    with_extension.insert(with_extension.end(), signature, signature + sizeof signature);
    make("mapped.tga", f_mapped_file());
    make("bottom_right.tga", tga_bytes(bottom_right, Bytes(4)));
    make("top_right.tga", tga_bytes(top_right, Bytes(2)));
    make("extension.tga", with_extension);
    int exit_status = 0;
    std::string err;
    // The script passed last replaces the default summary. A file that cannot be opened still gets
    // its line, with None for what it could not declare and -5, TGA_ERR_OPEN, as its status.
    EXPECT_EQ(json_summary({"mapped.tga", "bottom_right.tga", "top_right.tga", "extension.tga", "missing.tga"},
                           &exit_status, &err, JSON_DECLARED),
              "mapped.tga 1 3 24 7 bottom-left 0 None 0\n"
              "bottom_right.tga 0 0 0 0 bottom-right 8 None 0\n"
              "top_right.tga 0 0 0 0 top-right 1 None 0\n"
              "extension.tga 0 0 0 0 bottom-left 0 2 0\n"
              "missing.tga None None None None None None None -5\n");
}

// The output is compared as a whole, so the column widths, the order of the lines and the blank
// line between two files (none after the last) are fixed here too.
TEST_F(Tgatool, InfoTextNamesEveryFieldAndTheReason) {
    make("f24.tga", f_file(3, false, false));
    make("rle.tga", f_rle_file());
    make("mapped.tga", f_mapped_file());
    make("f16.tga", f16_file(true));
    // One file for each outcome: accepted, refused by the reader for its type, refused for its
    // colour map, read but not shown by the viewer, and not there. For the last one the text has
    // no header lines at all, just status, reason and verdict.
    const Outcome info = tool({"info", "f24.tga", "rle.tga", "mapped.tga", "f16.tga", "missing.tga"});
    EXPECT_EQ(info.out,
              "f24.tga\n"
              "  status           0 TGA_OK (the viewer's reader reads the file)\n"
              "  image type       2 (true-colour)\n"
              "  depth            24 bits\n"
              "  width            5\n"
              "  height           7\n"
              "  bytes per pixel  3\n"
              "  colour map       none\n"
              "  origin           bottom-left\n"
              "  row order        bottom-up\n"
              "  alpha            0 bits in the descriptor, no extension area\n"
              "  image ID         none\n"
              "  extension area   none\n"
              "  viewer           accepts it as its texture\n"
              "\n"
              "rle.tga\n"
              "  status           -1 TGA_ERR_TYPE (the image type, depth or size is not supported)\n"
              "  reason           the viewer takes uncompressed files only, and this one is run-length encoded\n"
              "  image type       10 (run-length encoded true-colour)\n"
              "  depth            24 bits\n"
              "  width            5\n"
              "  height           7\n"
              "  bytes per pixel  3\n"
              "  colour map       none\n"
              "  origin           top-left\n"
              "  row order        top-down\n"
              "  alpha            0 bits in the descriptor, no extension area\n"
              "  image ID         none\n"
              "  extension area   none\n"
              "  viewer           refuses it\n"
              "  remedy           tgatool copy rle.tga textur.tga makes one it takes\n"
              "\n"
              "mapped.tga\n"
              "  status           -3 TGA_ERR_COLORMAP (" +
                  std::string(tga_status_text(TGA_ERR_COLORMAP)) +
                  ")\n"
                  "  reason           the viewer takes true-colour and grey-scale files only, and this one is "
                  "colour-mapped\n"
                  "  image type       1 (colour-mapped)\n"
                  "  depth            8 bits\n"
                  "  width            5\n"
                  "  height           7\n"
                  "  bytes per pixel  1\n"
                  "  colour map       3 entries of 24 bits, first index 7\n"
                  "  origin           bottom-left\n"
                  "  row order        bottom-up\n"
                  "  alpha            0 bits in the descriptor, no extension area\n"
                  "  image ID         none\n"
                  "  extension area   none\n"
                  "  viewer           refuses it\n"
                  "  remedy           tgatool copy mapped.tga textur.tga makes one it takes\n"
                  "\n"
                  // Read, but not shown: the status line says both.
                  "f16.tga\n"
                  "  status           0 TGA_OK (the viewer's reader reads the file, but the viewer cannot show it)\n"
                  "  reason           the viewer takes 8-, 24- and 32-bit pictures, not 16-bit ones\n"
                  "  image type       2 (true-colour)\n"
                  "  depth            16 bits\n"
                  "  width            5\n"
                  "  height           7\n"
                  "  bytes per pixel  2\n"
                  "  colour map       none\n"
                  "  origin           bottom-left\n"
                  "  row order        bottom-up\n"
                  "  alpha            1 bits in the descriptor, no extension area\n"
                  "  image ID         none\n"
                  "  extension area   none\n"
                  "  viewer           refuses it\n"
                  "  remedy           tgatool copy f16.tga textur.tga makes one it takes\n"
                  "\n"
                  "missing.tga\n"
                  "  status           -5 TGA_ERR_OPEN (the file could not be opened)\n"
                  "  reason           the file could not be opened: No such file or directory\n"
                  "  viewer           refuses it\n");
    // The problems alone on stderr, as "tgatool info *.tga >/dev/null" shows them.
    EXPECT_EQ(info.err,
              "tgatool: rle.tga: the viewer takes uncompressed files only, and this one is run-length encoded: "
              "tgatool copy rle.tga textur.tga makes one it takes\n"
              "tgatool: mapped.tga: the viewer takes true-colour and grey-scale files only, and this one is "
              "colour-mapped: tgatool copy mapped.tga textur.tga makes one it takes\n"
              "tgatool: f16.tga: the viewer takes 8-, 24- and 32-bit pictures, not 16-bit ones: "
              "tgatool copy f16.tga textur.tga makes one it takes\n"
              "tgatool: missing.tga: the file could not be opened: No such file or directory\n");
    EXPECT_EQ(info.exit_status, 1);
    // The accepted file alone gives 0, so the 1 above comes from the others in the list.
    EXPECT_EQ(tool({"info", "f24.tga"}).exit_status, 0);
}

TEST_F(Tgatool, InfoJsonKeepsOddFileNamesIntact) {
    // Holds what JSON must escape (quotes, a backslash, a tab, a line end, a control character)
    // and one two-byte UTF-8 letter. A hex escape in C++ runs on for as long as hex digits follow,
    // so the space after \x01 is needed to end it.
    const std::string name = "a \"quoted\" \\ name\twith\ncontrol \x01 and \xc3\xbc.tga";
    make(name, f_file(3, false, false));
    const Outcome info = tool({"info", "--json", name});
    EXPECT_EQ(info.exit_status, 0);
    // The output goes through a file and the name through Python's argument list, so no shell
    // quoting can alter either before they are compared.
    const std::string json_path = make("info.json", Bytes(info.out.begin(), info.out.end()));
    const Outcome python = run("/usr/bin/python3",
                               {"-c",
                                "import json, sys\n"
                                "lines = open(sys.argv[1], encoding='utf-8').read().splitlines()\n"
                                "print(len(lines), json.loads(lines[0])['file'] == sys.argv[2])\n",
                                json_path, name},
                               dir, dir);
    // The 1 shows that the line end inside the name was escaped: written raw, it would have split
    // the object over two lines.
    EXPECT_EQ(python.out, "1 True\n") << python.err;
}

// A name that is not UTF-8 (Linux names are bytes) still gives JSON every parser
// takes: each byte outside valid UTF-8 as \u00XX, the character of its value;
// valid UTF-8 as it is.
TEST_F(Tgatool, InfoJsonParsesWhateverBytesAFileNameHolds) {
    const struct {
        std::string name;
        const char* parsed;  // Python's ascii() of the name parsed
    } cases[] = {
        {"caf\xe9.tga", "'caf\\xe9.tga'"},                        // Latin-1
        {"\xff\xfe.tga", "'\\xff\\xfe.tga'"},                     // never UTF-8
        {"cut \xe2\x82.tga", "'cut \\xe2\\x82.tga'"},             // a sequence cut short
        {"overlong \xc0\xaf.tga", "'overlong \\xc0\\xaf.tga'"},   // '/' spelt long
        {"half \xed\xa0\x80.tga", "'half \\xed\\xa0\\x80.tga'"},  // a surrogate
        {"utf8 \xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80.tga", "'utf8 \\xfc\\u20ac\\U0001f600.tga'"},
    };
    std::vector<std::string> files;
    std::string expected;
    for (const auto& c : cases) {
        make(c.name, f_file(3, false, false));
        files.push_back(c.name);
        expected += std::string(c.parsed) + "\n";
    }
    // Starts at -1 because 0 is the result wanted here.
    int exit_status = -1;
    std::string err;
    EXPECT_EQ(json_summary(files, &exit_status, &err, "for o in objects: print(ascii(o['file']))\n"), expected);
    EXPECT_EQ(exit_status, 0) << err;
    EXPECT_NE(tool({"info", "--help"}).out.find("\\u00XX"), std::string::npos);
}

// A directory cannot be read: the status line says so, as the reason does,
// rather than speak of a file cut short.
TEST_F(Tgatool, InfoOfADirectorySaysItCannotBeRead) {
    ASSERT_EQ(mkdir((dir + "/pictures").c_str(), 0755), 0);
    const Outcome outcome = tool({"info", "pictures"});
    EXPECT_EQ(outcome.exit_status, 1);
    // No header lines are expected between reason and verdict, as nothing was read from which to
    // take a type or a size.
    EXPECT_EQ(outcome.out,
              "pictures\n"
              "  status           -4 TGA_ERR_READ (the file could not be read)\n"
              "  reason           it is a directory, not a file\n"
              "  viewer           refuses it\n");
}

// The bytes each pixel takes in the file, whole bytes for its bits: 15 bits are
// stored in two, as 16 are.
TEST_F(Tgatool, InfoCountsTheBytesEachPixelTakes) {
    // Type 10 is in the table to show that run-length encoding does not change the count: it is
    // the size of a pixel once unpacked, not what its packets take on average.
    const struct {
        std::uint8_t type, bits;
        int bytes;
    } cases[] = {
        {3, 8, 1}, {3, 16, 2}, {2, 15, 2}, {2, 16, 2}, {2, 24, 3}, {2, 32, 4}, {10, 15, 2}, {1, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.bits));
        TgaHeader h = header(c.type, 3, 2, c.bits);
        // Type 1 needs a colour map to be declared. One entry of 24 bits takes the first three of
        // the zero bytes, and the zero indices that follow point at that entry.
        if (c.type == 1) {
            h.colour_map_type = 1;
            h.colour_map_length = 1;
            h.colour_map_bits = 24;
        }
        // 64 zero bytes are enough for each case: the largest, 3 x 2 pixels of 32 bits, takes 24.
        // For type 10 a zero byte heads a raw packet of one pixel, so six pixels of two bytes take
        // 18. The same file is overwritten on each turn.
        make("in.tga", tga_bytes(h, Bytes(64, 0)));
        const Outcome text = tool({"info", "in.tga"});
        // The line ends on both sides make this match a whole line, so a count of 1 is not found
        // in a longer number. The exit status is left unchecked because the table also holds files
        // the viewer refuses, such as the 16-bit ones.
        EXPECT_NE(text.out.find("\n  bytes per pixel  " + std::to_string(c.bytes) + "\n"), std::string::npos)
            << text.out;
        const Outcome json = tool({"info", "--json", "in.tga"});
        // The comma closes the number in the same way, which also means that another key has to
        // follow bytes_per_pixel in the object.
        EXPECT_NE(json.out.find("\"bytes_per_pixel\":" + std::to_string(c.bytes) + ","), std::string::npos) << json.out;
    }
}

}  // namespace
