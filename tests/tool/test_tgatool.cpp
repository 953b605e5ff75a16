// tgatool as a user runs it: a real process on real files, its output, its
// messages and its exit status. JSON goes through Python's parser, and files
// that ImageMagick writes show that the README's advice works.

#include "format/layout.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <cstdint>

namespace {

// The version the writer signs a TGA 2.0 file with, as info shows it: 2.0 as "2.00".
std::string signed_version() {
    char text[16];
    // The minor number is padded to two digits, so a minor of 3 prints as ".03" and not ".3". The
    // result must have the same form as the version in info's "software" line, against which it is
    // compared. snprintf cuts at 15 characters and still ends the text.
    std::snprintf(text, sizeof text, "%d.%02d", TEXTUREN_VERSION_MAJOR, TEXTUREN_VERSION_MINOR);
    return text;
}

// What one run of a program left behind. The texts are complete copies, so an Outcome stays valid
// when the next run overwrites the capture files. When the process could not be started or waited
// for, err holds a message made by run and not by the program.
struct Outcome {
    int exit_status;  // -1 when the process did not exit by itself
    std::string out, err;
};

// The bytes go into the string by range and not as a C string, so a zero byte in the output does
// not end it and comparisons see the whole content.
std::string text_of(const std::string& path) {
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// stat follows symbolic links, so a link whose target is not there counts as absent. Any other
// failure of stat also gives false.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs `program` with `arguments` in the directory `cwd`, stdin from /dev/null,
// stdout and stderr caught in files under `scratch`.
Outcome run(const std::string& program, const std::vector<std::string>& arguments, const std::string& cwd,
            const std::string& scratch) {
    // The two names are the same for every run with the same scratch directory, and the child
    // truncates them when it opens them. The texts therefore have to be read before the next run
    // starts, which the last return does. Tests that list the directory must expect both names.
    const std::string out_path = scratch + "/.stdout", err_path = scratch + "/.stderr";
    // The array only borrows the characters of program and arguments, which outlive the call. The
    // const_casts are there because execv takes pointers to non-const char; it does not change the
    // strings. The null pointer at the end marks the end of the list. All of it is built before
    // fork, so the child has nothing left to allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    // In the child. Every path through this block ends in execv or _exit, so the copy of the test
    // process never returns into the test that called run.
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The capture files are opened before chdir, so a relative scratch path is taken from the
        // test's own directory, not from cwd. If any step fails the child ends with 127, the
        // status shells use for a command that could not be run. _exit is needed in place of exit,
        // which would flush the stdio buffers inherited from the test process and print their
        // content a second time.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(cwd.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed, since a successful call does not return. A missing
        // program therefore shows up as exit status 127 and not as -1.
        _exit(127);
    }
    int status = 0;
    // The test for pid < 0 has to come first: waitpid with -1 would wait for any child at all.
    // There is no time limit here, so a program that hangs also hangs the test; a caller that
    // needs a limit must put one into the command.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return {-1, "", "could not run " + program};
    // A process ended by a signal gives -1, so a crash cannot be mistaken for one of the tool's
    // own exit statuses 1 and 2. Both files are read after the wait, when the program has finished
    // writing.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(out_path), text_of(err_path)};
}

// Prints one line per JSON object: the fields that matter, in a fixed order, the
// file's directory left out of the remedy. json.loads refuses anything that is not
// exactly one JSON value per line.
constexpr const char* JSON_SUMMARY = R"(
import json, os, sys
keys = ['file', 'status', 'status_name', 'status_text', 'viewer_accepts', 'reason', 'image_type',
        'bits_per_pixel', 'width', 'height', 'bytes_per_pixel', 'row_order', 'colour_map_type',
        'colour_map_length', 'colour_map_entry_bits', 'colour_map_first', 'origin', 'alpha_bits',
        'attributes_type', 'id', 'id_length', 'extension_area', 'decode_status', 'remedy', 'format']
for line in open(sys.argv[1], encoding='utf-8'):
    o = json.loads(line)
    assert sorted(o) == sorted(keys), sorted(o)
    remedy = o['remedy'] and o['remedy'].replace(os.path.dirname(o['file']) + '/', '')
    print(os.path.basename(o['file']), o['status'], o['status_name'], o['viewer_accepts'],
          o['image_type'], o['bits_per_pixel'], o['width'], o['height'], o['bytes_per_pixel'],
          o['row_order'], '|', o['reason'], '|', o['status_text'], '|', remedy)
)";

// The keys that say what the file declares, and what the decoder made of it.
constexpr const char* JSON_DECLARED = R"(
import json, os, sys
for line in open(sys.argv[1], encoding='utf-8'):
    o = json.loads(line)
    print(os.path.basename(o['file']), o['colour_map_type'], o['colour_map_length'], o['colour_map_entry_bits'],
          o['colour_map_first'], o['origin'], o['alpha_bits'], o['attributes_type'], o['decode_status'])
)";

// Gives a test its directory and the ways to fill it and to run programs in it. GoogleTest builds
// a new fixture object for each test, so dir is set anew each time, but within one test all runs
// share it: a file left by one case is still there for the next.
class Tgatool : public ::testing::Test {
protected:
    // Set while the fixture object is constructed, before the test's body runs, so make and tool
    // can be used from its first line.
    std::string dir = scratch_dir();

    // Returns the full path, yet callers may as well pass the bare name to tool, because tool runs
    // in the same directory. Tests use the bare name where the expected messages should show it
    // without the directory.
    std::string make(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        write_file(path, bytes);
        return path;
    }

    // The directory serves both as working directory and as scratch, so .stdout and .stderr lie
    // beside the test's own files. A relative name in arguments means a file in dir.
    Outcome tool(const std::vector<std::string>& arguments) { return run(TGATOOL_PATH, arguments, dir, dir); }

    // Runs `info --json` on `files` and returns the `script`'s summary of its
    // output (JSON_SUMMARY by default) and, in `err`, what it said on stderr.
    std::string json_summary(const std::vector<std::string>& files, int* exit_status, std::string* err,
                             const char* script = JSON_SUMMARY) {
        std::vector<std::string> arguments = {"info", "--json"};
        // The files go behind the options in the order given, and the summary has its lines in
        // that order too, because the scripts print one line for each line of JSON they read.
        arguments.insert(arguments.end(), files.begin(), files.end());
        const Outcome info = tool(arguments);
        *exit_status = info.exit_status;
        *err = info.err;
        // Standard output goes to Python by way of a file, since run gives its programs an empty
        // standard input. Each call writes the same info.json again, so a test should not use that
        // name for a file of its own.
        const std::string json_path = make("info.json", Bytes(info.out.begin(), info.out.end()));
        const Outcome python = run("/usr/bin/python3", {"-c", script, json_path}, dir, dir);
        // A line that is no JSON, or an object whose keys differ from the script's list, ends
        // Python with a traceback and a status other than 0; the traceback becomes the failure
        // message. The check does not stop the test, and whatever was printed up to then is still
        // returned.
        EXPECT_EQ(python.exit_status, 0) << python.err;
        return python.out;
    }

    // Runs ImageMagick in dir, so names in the arguments are relative to it. ASSERT_EQ needs a
    // function that returns void and leaves only this function: after a failure the calling test
    // goes on with its next statement, and later failures there may only follow from this one.
    void convert(const std::vector<std::string>& arguments) {
        const Outcome magick = run("/usr/bin/convert", arguments, dir, dir);
        ASSERT_EQ(magick.exit_status, 0) << magick.err;
    }
};

// The F picture as a file: `bytes_per_pixel` 1, 3 or 4, rows bottom first unless
// `top_down`, with an ID field and a colour map a reader must step over when `extras`.
Bytes f_file(int bytes_per_pixel, bool top_down, bool extras) {
    // The image type follows from the depth: 3 (grey-scale) for one byte a pixel, 2 (true-colour)
    // for three or four. The depth in bits is 8 times the bytes, so 3 gives 24.
    TgaHeader h =
        header(bytes_per_pixel == 1 ? 3 : 2, F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(8 * bytes_per_pixel));
    Bytes rest;
    if (extras) {
        // The extras are 5 bytes of ID and a map of 2 entries of 24 bits, 6 bytes, so 11 filler
        // bytes stand between header and pixels. The image type is not a colour-mapped one, so the
        // map has no use for the picture. A reader that forgets to skip it takes filler for pixels
        // and shifts the whole picture by 6 bytes.
        h.id_length = 5;
        h.colour_map_type = 1;
        h.colour_map_length = 2;
        h.colour_map_bits = 24;
        rest = Bytes(5 + 6, 'x');
    }
    // f_picture gives the pixels in memory order, red first, while the file holds blue first;
    // swapped changes between the two. The rows need no change here, as both start with the bottom
    // one.
    Bytes pixels = swapped(f_picture(bytes_per_pixel), bytes_per_pixel);
    if (top_down) {
        // The descriptor and the order of the rows change together, so the file still shows the
        // same picture: a reader that honours the bit gets the same pixels as from the
        // bottom-first form. A row is F_WIDTH * bytes_per_pixel bytes, 15 for the five pixels of a
        // 24-bit row.
        h.descriptor = TGA_DESCRIPTOR_TOP_FIRST;
        pixels = rows_reversed(pixels, F_WIDTH * bytes_per_pixel);
    }
    rest.insert(rest.end(), pixels.begin(), pixels.end());
    return tga_bytes(h, rest);
}

// The F picture as a run-length encoded 24-bit file (type 10), top row first; its
// raw packets run across the ends of rows.
Bytes f_rle_file() {
    TgaHeader h = header(10, F_WIDTH, F_HEIGHT, 24);
    h.descriptor = TGA_DESCRIPTOR_TOP_FIRST;
    // The channels are swapped and the rows reversed before the packing. Afterwards it would be
    // too late: packets do not stop at the ends of rows, so packed data cannot be reversed row by
    // row. The last 3 is the size of a pixel in bytes, the unit in which runs are counted.
    return tga_bytes(h, rle_packets(rows_reversed(swapped(f_picture(3), 3), F_WIDTH * 3), 3));
}

// The F picture as a colour-mapped file (type 1): 8-bit indices into a map of three
// 24-bit entries whose first index is 7, the first entry unused.
Bytes f_mapped_file() {
    TgaHeader h = header(1, F_WIDTH, F_HEIGHT, 8);
    h.colour_map_type = 1;
    // Indices in the pixels count from 7, so a reader has to subtract 7 before it looks into the
    // map: index 8 is the second entry. A reader that ignores the first index would look beyond
    // the three entries.
    h.colour_map_first = 7;
    h.colour_map_length = 3;
    h.colour_map_bits = 24;
    const Bytes picture = f_picture(3);
    Bytes rest = {1, 2, 3, 20, 30, 220, 200, 40, 10};  // B, G, R: unused, ink, paper
    // Each pixel of three bytes becomes one index. A red value of 220 marks ink and gives 8, whose
    // entry 20, 30, 220 is blue, green, red; anything else is paper and gives 9. The file thus
    // decodes to exactly f_picture(3), which tests rely on.
    for (std::size_t i = 0; i < picture.size(); i += 3) rest.push_back(picture[i] == 220 ? 8 : 9);
    return tga_bytes(h, rest);
}

// The F picture as a 16-bit true-colour file, 5 bits a channel; with `alpha` the
// descriptor counts one alpha bit, which the ink pixels set.
Bytes f16_file(bool alpha) {
    TgaHeader h = header(2, F_WIDTH, F_HEIGHT, 16);
    // The low bits of the descriptor count the alpha bits. The bit for the row order stays clear,
    // so the rows are written bottom first, as f_picture has them.
    h.descriptor = alpha ? 1 : 0;
    const Bytes picture = f_picture(3);
    Bytes rest;
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        const bool ink = picture[i] == 220;
        // Each channel loses its low three bits, and red lands highest. For ink, 220, 30 and 20
        // become 27, 3 and 2, which gives 0x6C62, or 0xEC62 with the alpha bit set. Paper keeps a
        // clear top bit in either form, so with alpha the picture holds both values of the bit.
        put16(rest, static_cast<std::uint16_t>((picture[i] >> 3) << 10 | (picture[i + 1] >> 3) << 5 |
                                               picture[i + 2] >> 3 | (alpha && ink ? 0x8000 : 0)));
    }
    return tga_bytes(h, rest);
}

// What f16_file decodes to: 24 bits, or with `alpha` 32, opaque ink on clear paper.
Bytes f16_picture(bool alpha) {
    const Bytes picture = f_picture(3);
    Bytes out;
    // The expected values go through the same five bits as the file, because the three low bits
    // dropped there cannot come back; comparing with f_picture itself would demand a precision the
    // file does not have. The one alpha bit becomes 0 or 255, not 0 or 1.
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        for (int c = 0; c < 3; ++c) out.push_back(widen5(picture[i + c] >> 3));
        if (alpha) out.push_back(picture[i] == 220 ? 255 : 0);
    }
    return out;
}

// The stderr lines of `tgatool info` for refused files: "tgatool: FILE: reason".
std::string refusal_lines(const std::vector<std::pair<std::string, std::string>>& refusals) {
    // The lines are joined into one text in the order of the files, so that a single comparison
    // catches a missing line, an extra one and a wrong order alike.
    std::string out;
    for (const auto& [file, reason] : refusals) out += "tgatool: " + file + ": " + reason + "\n";
    return out;
}

// One table feeds three expectations: the JSON summary, the lines on stderr and the exit status. A
// case's status and summary are written out by hand; its reason for stderr is cut out of the
// summary, so both outputs are held to the same words. All files go through a single run of the
// tool.
TEST_F(Tgatool, InfoJsonSaysWhyEachKindOfFileIsRefused) {
    // A file of no picture format at all, here a text, is read as TGA.
    const std::string text = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    // The text's letters land in the header's fields, which explains the odd numbers expected
    // below: the third byte 'v' is image type 118, "ht" read low byte first is width 29800, "tp"
    // is height 28788, ':' is a depth of 58 bits, and '/' has the bit for top row first set. The 7
    // bytes per pixel are 58 / 8 rounded down.
    const Bytes not_a_picture(text.begin(), text.end());
    // A header of 18 bytes with no pixels behind it. The cut_header.tga case takes its first 17
    // bytes, the longest file that still lacks a whole header.
    const Bytes full_header = tga_bytes(header(2, 1, 1, 24));
    const std::string copy = " textur.tga makes one it takes";
    struct Case {
        std::string name;
        Bytes bytes;
        int status;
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
         "False 2 15 2 1 1 bottom-up | the viewer's reader takes depths of whole bytes, and 15 bits are not", true},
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
         "False 118 58 29800 28788 7 top-down | image type 118 is not a TGA image type: this may not be a TGA file",
         false},
        {"a_directory", {}, TGA_ERR_READ, "False None None None None None None | it is a directory, not a file", false},
        {"missing.tga",
         {},
         TGA_ERR_OPEN,
         "False None None None None None None | the file could not be opened: No such file or directory",
         false},
    };
    std::vector<std::string> files;
    std::string expected;
    std::vector<std::pair<std::string, std::string>> refusals;
    for (const Case& c : cases) {
        // Two cases get no regular file: a_directory is made as a directory, and missing.tga is
        // not made at all, so that opening it fails. Their bytes in the table are empty and
        // unused. A file of no bytes is a case of its own, empty.tga, and does go through make.
        if (c.name == "a_directory") {
            ASSERT_EQ(mkdir((dir + "/" + c.name).c_str(), 0755), 0);
        } else if (c.name != "missing.tga") {
            make(c.name, c.bytes);
        }
        const std::string path = dir + "/" + c.name;
        files.push_back(path);
        expected += c.name + " " + std::to_string(c.status) + " ";
        // The last branch stands for every status not named before it, so a case with a further
        // status needs a branch of its own here, or the expected name would be TGA_ERR_OPEN.
        expected += c.status == TGA_OK             ? "TGA_OK"
                    : c.status == TGA_ERR_TYPE     ? "TGA_ERR_TYPE"
                    : c.status == TGA_ERR_COLORMAP ? "TGA_ERR_COLORMAP"
                    : c.status == TGA_ERR_READ     ? "TGA_ERR_READ"
                                                   : "TGA_ERR_OPEN";
        // The remedy here has the bare file name, because JSON_SUMMARY strips the file's directory
        // from it. On stderr the same remedy keeps the full path, which is why it is put together
        // a second time below.
        expected += " " + c.summary + " | " + tga_status_text(c.status) + " | " +
                    (c.remedy ? "tgatool copy " + c.name + copy : "None") + "\n";
        // Takes what follows the first "| " of the summary: "True 2 24 5 7 3 bottom-up | None"
        // gives "None", which means accepted and adds no line for stderr. The separator must
        // therefore not occur earlier in a summary.
        const std::string reason = c.summary.substr(c.summary.find("| ") + 2);
        if (reason != "None") refusals.push_back({path, reason + (c.remedy ? ": tgatool copy " + path + copy : "")});
    }
    int exit_status = 0;
    std::string err;
    // The call fills exit_status and err as well, so it has to come before the checks of those
    // two.
    EXPECT_EQ(json_summary(files, &exit_status, &err), expected);
    // One refused file among many is enough for exit status 1; the accepted ones do not change
    // that, and the files after a refused one are still reported.
    EXPECT_EQ(exit_status, 1);
    // Every refusal on stderr as well, one line each, so that scripts see them.
    EXPECT_EQ(err, refusal_lines(refusals));

    // Every file accepted: success, and nothing on stderr.
    const Outcome accepted = tool({"info", "--json", files[0], files[1], files[2]});
    // The three files are picked by position, so the first three cases of the table have to stay
    // ones the viewer accepts.
    EXPECT_EQ(accepted.exit_status, 0);
    EXPECT_EQ(accepted.err, "");
}

// Colour map, origin and alpha as the file declares them, whatever the decoder
// makes of them.
TEST_F(Tgatool, InfoJsonShowsTheColourMapOriginAndAlphaTheFileDeclares) {
    TgaHeader bottom_right = header(2, 1, 1, 32);
    // 0x18 is 0x08, the count of alpha bits, plus 0x10 for columns from right to left. The bit
    // 0x20 for top row first is clear, hence the expected "bottom-right 8".
    bottom_right.descriptor = 0x18;  // 8 alpha bits, right to left
    TgaHeader top_right = header(3, 1, 1, 16);
    // 0x31 is 0x20 for top row first, 0x10 for right to left and a count of one alpha bit, hence
    // "top-right 1".
    top_right.descriptor = 0x31;
    Bytes with_extension = tga_bytes(header(2, 1, 1, 32), Bytes(4, 9));
    // The area starts right behind the pixels, at 18 + 4 = 22. The position is kept in a variable
    // because the file's end moves on with the next line, while the footer still has to name this
    // offset.
    const std::size_t extension_at = with_extension.size();
    with_extension.resize(extension_at + 495, 0);
    // The size is stored low byte first: 0x01ef is 495.
    with_extension[extension_at] = 0xef;  // the area's size, 495
    with_extension[extension_at + 1] = 0x01;
    with_extension[extension_at + 494] = 2;  // attributes type: undefined alpha, to be kept
    // The footer starts with the offset of the extension area in four bytes, lowest first: 22
    // gives 22, 0, 0, 0. The four zeros after it are the offset of a developer area, and zero says
    // there is none.
    for (int shift = 0; shift < 32; shift += 8)
        with_extension.push_back(static_cast<std::uint8_t>(extension_at >> shift));
    with_extension.insert(with_extension.end(), 4, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the zero that ends the literal, and the signature in the file includes that
    // zero: 18 bytes, so the footer is 26 in all. Leaving out the zero would shift the footer,
    // which is looked for at a fixed distance from the file's end.
    with_extension.insert(with_extension.end(), signature, signature + sizeof signature);
    make("mapped.tga", f_mapped_file());
    make("bottom_right.tga", tga_bytes(bottom_right, Bytes(4)));
    make("top_right.tga", tga_bytes(top_right, Bytes(2)));
    make("extension.tga", with_extension);
    int exit_status = 0;
    std::string err;
    // The descriptor's count and the attributes type are reported apart: extension.tga has 0 alpha
    // bits in its descriptor and attributes type 2, and neither value alters the other. For
    // missing.tga each declared field is null and the decoder gives -5, while the other files are
    // still summarised.
    EXPECT_EQ(json_summary({"mapped.tga", "bottom_right.tga", "top_right.tga", "extension.tga", "missing.tga"},
                           &exit_status, &err, JSON_DECLARED),
              "mapped.tga 1 3 24 7 bottom-left 0 None 0\n"
              "bottom_right.tga 0 0 0 0 bottom-right 8 None 0\n"
              "top_right.tga 0 0 0 0 top-right 1 None 0\n"
              "extension.tga 0 0 0 0 bottom-left 0 2 0\n"
              "missing.tga None None None None None None None -5\n");
}

// The five files stand for the different outcomes: accepted, refused by the reader with two
// different statuses, read but not shown, and not opened. The whole text is compared, so order,
// spacing and the empty line between files matter. A file that was not opened shows no header
// fields at all.
TEST_F(Tgatool, InfoTextNamesEveryFieldAndTheReason) {
    make("f24.tga", f_file(3, false, false));
    make("rle.tga", f_rle_file());
    make("mapped.tga", f_mapped_file());
    make("f16.tga", f16_file(true));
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
    // Four of the five files are refused, and the status is 1; the same accepted file given alone
    // makes it 0 on the next line.
    EXPECT_EQ(info.exit_status, 1);
    EXPECT_EQ(tool({"info", "f24.tga"}).exit_status, 0);
}

// What people hand the tool besides TGA files, as ImageMagick writes them: each
// told by its signature, whatever its name, with the way to show it, and none of
// the noise its bytes make as a TGA header; a TGA file beside them as ever.
TEST_F(Tgatool, InfoTellsPicturesOfOtherFormatsByTheirSignatures) {
    // The first of each pair is the name of the file to make, the second the format the tool must
    // report. Every variant of a format keeps the format's one name: P3 and P6 are both PPM. The
    // order of this table is the order of the files in both runs below.
    const std::pair<std::string, std::string> pictures[] = {
        {"photo.png", "PNG"},   {"photo.jpg", "JPEG"}, {"photo.gif", "GIF"}, {"photo.bmp", "BMP"},
        {"photo.webp", "WebP"}, {"plain.ppm", "PPM"},  {"raw.ppm", "PPM"},   {"photo.pgm", "PGM"},
        {"photo.pbm", "PBM"},   {"plain.pbm", "PBM"},  {"photo.pam", "PAM"}, {"png-named.tga", "PNG"},
    };
    for (const auto& [name, format] : pictures) {
        std::vector<std::string> arguments = {"-size", "7x5", "gradient:orange-navy"};
        // Option and value are two words for ImageMagick, so they are pushed separately. With them
        // the netpbm formats are written as plain text instead of raw bytes, which changes the
        // signature the tool has to know.
        if (name.rfind("plain.", 0) == 0) arguments.push_back("-compress");
        if (name.rfind("plain.", 0) == 0) arguments.push_back("none");
        // ImageMagick chooses the format by the extension. The prefix "png:" overrides that, which
        // gives a PNG under a name ending in .tga: proof that the tool goes by the signature and
        // not by the name.
        arguments.push_back(name == "png-named.tga" ? "png:" + name : name);
        convert(arguments);
    }
    // netpbm's magic numbers as ImageMagick chose them: P3, P6, P5, P4, P1, P7.
    for (const auto& [name, magic] : std::vector<std::pair<std::string, std::string>>{{"plain.ppm", "P3"},
                                                                                      {"raw.ppm", "P6"},
                                                                                      {"photo.pgm", "P5"},
                                                                                      {"photo.pbm", "P4"},
                                                                                      {"plain.pbm", "P1"},
                                                                                      {"photo.pam", "P7"}}) {
        // Checks the premise of the test. If ImageMagick wrote, say, both PPM files in the raw
        // form, the checks further down would still pass, but without having tried the plain one.
        const Bytes bytes = read_file(dir + "/" + name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), magic) << name;
    }
    make("f24.tga", f_file(3, false, false));

    // This is the whole argument list, beginning with the command, and not just the files. The
    // option --json is later inserted at index 1, behind "info", and the list is used again.
    std::vector<std::string> files = {"info"};
    std::string out, err;
    for (const auto& [name, format] : pictures) {
        files.push_back(name);
        // The sentence starts with the file's name, so the line on stderr is "tgatool: " and the
        // sentence, without the name and colon that other refusals have in front of the reason.
        const std::string sentence = name + " is a " + format + " picture, not a TGA file: scripts/run " + name +
                                     " shows it, or convert it as the README shows";
        out += name + "\n  reason           " + sentence + "\n  viewer           refuses it\n\n";
        err += "tgatool: " + sentence + "\n";
    }
    files.push_back("f24.tga");
    const Outcome info = tool(files);
    EXPECT_EQ(info.exit_status, 1);
    EXPECT_EQ(info.err, err);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the expected text. What follows the status line of f24.tga is left to the test of the
    // text form.
    ASSERT_EQ(info.out.rfind(out + "f24.tga\n  status           0 TGA_OK", 0), 0u) << info.out;

    // In JSON: the format, the same sentence as the reason, and no header fields.
    files.insert(files.begin() + 1, "--json");
    const Outcome json = tool(files);
    EXPECT_EQ(json.exit_status, 1);
    EXPECT_EQ(json.err, err);
    const std::string json_path = make("info.json", Bytes(json.out.begin(), json.out.end()));
    // The script counts the header fields that are not null. For the other formats that must be 0,
    // so no field is shown that was read out of foreign bytes. For f24.tga it is 12 of the 13
    // names, as attributes_type is null without an extension area. The reason is cut at its first
    // colon, which leaves "NAME is a PNG picture, not a TGA file".
    const Outcome python = run("/usr/bin/python3",
                               {"-c",
                                "import json, sys\n"
                                "header = ['image_type', 'bits_per_pixel', 'width', 'height', 'bytes_per_pixel',\n"
                                "          'row_order', 'colour_map_type', 'colour_map_length',\n"
                                "          'colour_map_entry_bits', 'colour_map_first', 'origin', 'alpha_bits',\n"
                                "          'attributes_type']\n"
                                "for line in open(sys.argv[1], encoding='utf-8'):\n"
                                "    o = json.loads(line)\n"
                                "    known = [k for k in header if o[k] is not None]\n"
                                "    print(o['file'], o['format'], o['viewer_accepts'], o['remedy'], len(known),\n"
                                "          o['reason'] and o['reason'].split(':')[0])\n",
                                json_path},
                               dir, dir);
    std::string expected;
    for (const auto& [name, format] : pictures)
        expected += name + " " + format + " False None 0 " + name + " is a " + format + " picture, not a TGA file\n";
    expected += "f24.tga None True None 12 None\n";
    EXPECT_EQ(python.out, expected) << python.err;

    // The commands that read a picture say the same, and write nothing.
    for (const char* command : {"copy", "grey", "convert", "reflect"}) {
        // All four commands run in the same directory with the same output name, so an out.tga
        // written by one of them would also fail the checks of those after it.
        const Outcome refused = tool({command, "photo.png", "out.tga"});
        EXPECT_EQ(refused.exit_status, 1) << command;
        EXPECT_EQ(refused.err,
                  "tgatool: photo.png is a PNG picture, not a TGA file: scripts/run photo.png shows it, "
                  "or convert it as the README shows\n")
            << command;
        EXPECT_FALSE(exists(dir + "/out.tga")) << command;
    }
}

TEST_F(Tgatool, InfoJsonKeepsOddFileNamesIntact) {
    // The name holds what JSON must escape: quotes, a backslash, a tab, a newline and a control
    // character, besides a letter of two bytes in UTF-8. The space after \x01 and the dot after
    // \xbc also end the hexadecimal escapes, which otherwise take in every hexadecimal digit that
    // follows.
    const std::string name = "a \"quoted\" \\ name\twith\ncontrol \x01 and \xc3\xbc.tga";
    make(name, f_file(3, false, false));
    const Outcome info = tool({"info", "--json", name});
    EXPECT_EQ(info.exit_status, 0);
    const std::string json_path = make("info.json", Bytes(info.out.begin(), info.out.end()));
    // Two things are checked: that the output is one line, which a raw newline from the name would
    // break, and that the parsed name equals the real one. The real name reaches Python as an
    // argument and not inside the script, so it needs no quoting there.
    const Outcome python = run("/usr/bin/python3",
                               {"-c",
                                "import json, sys\n"
                                "lines = open(sys.argv[1], encoding='utf-8').read().splitlines()\n"
                                "print(len(lines), json.loads(lines[0])['file'] == sys.argv[2])\n",
                                json_path, name},
                               dir, dir);
    EXPECT_EQ(python.out, "1 True\n") << python.err;
}

TEST_F(Tgatool, GreyWritesTheEightBitPictureOfTheReader) {
    struct Case {
        int bytes_per_pixel;
        bool top_down, extras;
    } cases[] = {{3, false, false}, {4, true, true}, {1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes_per_pixel);
        const std::string in = make("in.tga", f_file(c.bytes_per_pixel, c.top_down, c.extras));
        const std::string out = dir + "/grey.tga";
        const Outcome grey = tool({"grey", in, out});
        ASSERT_EQ(grey.exit_status, 0) << grey.err;
        EXPECT_EQ(grey.out + grey.err, "");

        // What the module makes of the same file in this process.
        TgaImage* expected = tga_load(in.c_str());
        // Works on the image itself, which afterwards has one byte a pixel: 5 x 7 = 35 bytes are
        // copied. The copy has to be made before tga_free, which ends the life of the pixels.
        tga_to_grey(expected);
        const Bytes pixels(expected->pixels, expected->pixels + F_WIDTH * F_HEIGHT);
        tga_free(expected);
        // The whole file is compared, header included: type 3, 8 bits, no ID field or map, bottom
        // row first, whatever the input had.
        EXPECT_EQ(read_file(out), tga_bytes(header(3, F_WIDTH, F_HEIGHT, 8), pixels));
    }
}

// Grey from a run-length encoded file: the same grey bytes as from the picture itself.
TEST_F(Tgatool, GreyTakesARunLengthEncodedFile) {
    make("rle.tga", f_rle_file());
    const Outcome grey = tool({"grey", "rle.tga", "grey.tga"});
    ASSERT_EQ(grey.exit_status, 0) << grey.err;
    EXPECT_EQ(grey.out + grey.err, "");
    // The image is built by hand from the plain picture, so the expected grey does not depend on
    // any reader. The struct lives on the stack, and its pixels come from malloc_copy; that is why
    // the pixels alone are freed, with std::free and not tga_free, and after they were copied.
    TgaImage image{TGA_OK, 2, 24, F_WIDTH, F_HEIGHT, malloc_copy(f_picture(3)), {}};
    tga_to_grey(&image);
    const Bytes pixels(image.pixels, image.pixels + F_WIDTH * F_HEIGHT);
    std::free(image.pixels);
    EXPECT_EQ(read_file(dir + "/grey.tga"), tga_bytes(header(3, F_WIDTH, F_HEIGHT, 8), pixels));
}

// A grey-scale file with alpha keeps its grey bytes exactly: weighing grey as a
// colour would darken many of them by one (128 gives 127).
TEST_F(Tgatool, GreyKeepsTheGreyOfGreyAndAlpha) {
    // Type 11 is run-length encoded grey-scale. Of the 16 bits a pixel has, 8 are grey and 8
    // alpha, and the descriptor 8 counts the latter.
    TgaHeader h = header(11, 5, 2, 16);
    h.descriptor = 8;
    // Ten pixels as pairs of grey and alpha. The alphas all differ, so no two pixels are equal
    // even where their greys are. The expected output is the first value of each pair, in the same
    // order; the alpha is dropped and does not weigh the grey, as the first pixel shows: 128 with
    // alpha 0 stays 128.
    const Bytes grey_alpha = {128, 0, 128, 10, 128, 20, 5, 30, 5, 40, 200, 50, 1, 60, 254, 70, 7, 80, 100, 90};
    make("grey_alpha.tga", tga_bytes(h, rle_packets(grey_alpha, 2)));
    const Outcome grey = tool({"grey", "grey_alpha.tga", "grey.tga"});
    ASSERT_EQ(grey.exit_status, 0) << grey.err;
    EXPECT_EQ(read_file(dir + "/grey.tga"),
              tga_bytes(header(3, 5, 2, 8), Bytes{128, 128, 128, 5, 5, 200, 1, 254, 7, 100}));
}

// What a new user meets: a run-length encoded, a colour-mapped and a 16-bit file
// each become, through copy, a file that tga_load (the viewer's reader) takes,
// holding the picture.
TEST_F(Tgatool, CopyMakesEveryKindOfFileOneTheViewerTakes) {
    struct Case {
        const char* name;
        Bytes file;
        std::uint8_t bits;  // of the copy
        Bytes picture;      // in memory order
    } cases[] = {
        {"run-length encoded, top-down", f_rle_file(), 24, f_picture(3)},
        {"colour-mapped, first index 7", f_mapped_file(), 24, f_picture(3)},
        {"16-bit", f16_file(false), 24, f16_picture(false)},
        {"16-bit with an alpha bit", f16_file(true), 32, f16_picture(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make("in.tga", c.file);
        // The input must be one the viewer refuses; otherwise the success after the copy would
        // show nothing about copy.
        EXPECT_EQ(tool({"info", "in.tga"}).exit_status, 1);
        const Outcome copy = tool({"copy", "in.tga", "textur.tga"});
        ASSERT_EQ(copy.exit_status, 0) << copy.err;
        EXPECT_EQ(copy.out + copy.err, "");
        TgaImage* image = tga_load((dir + "/textur.tga").c_str());
        // The checks of status, width and height are ASSERTs because the comparison below reads
        // c.picture.size() bytes from the image: 105 for 24 bits, 140 for 32. Without them a
        // failed or smaller picture would be read past its end.
        ASSERT_EQ(image->status, TGA_OK);
        EXPECT_EQ(image->image_type, 2);
        EXPECT_EQ(image->bits_per_pixel, c.bits);
        ASSERT_EQ(image->width, F_WIDTH);
        ASSERT_EQ(image->height, F_HEIGHT);
        EXPECT_EQ(Bytes(image->pixels, image->pixels + c.picture.size()), c.picture);
        tga_free(image);
        const Outcome info = tool({"info", "textur.tga"});
        EXPECT_EQ(info.exit_status, 0);
        EXPECT_EQ(info.err, "");
    }
}

TEST_F(Tgatool, CopyWritesTheModulesOwnLayout) {
    for (int bytes_per_pixel : {1, 3, 4}) {
        SCOPED_TRACE(bytes_per_pixel);
        // A top-down file with an ID field and a colour map becomes the plain layout:
        // no extras, bottom row first, the same picture.
        const std::string in = make("in.tga", f_file(bytes_per_pixel, true, true));
        // Called with full paths, whereas most tests use bare names; the tool has to take both.
        const Outcome copy = tool({"copy", in, dir + "/out.tga"});
        ASSERT_EQ(copy.exit_status, 0) << copy.err;
        EXPECT_EQ(copy.out + copy.err, "");
        EXPECT_EQ(read_file(dir + "/out.tga"), f_file(bytes_per_pixel, false, false));

        // In place: the file is read whole before it is written.
        EXPECT_EQ(tool({"copy", in, in}).exit_status, 0);
        // Until this copy the input still had its extras and its top row first, so equality shows
        // that the file was really rewritten and not just left as it was.
        EXPECT_EQ(read_file(in), f_file(bytes_per_pixel, false, false));
    }
}

TEST_F(Tgatool, WritingCommandsSayWhyTheyFailed) {
    const std::string f24 = make("f24.tga", f_file(3, false, false));
    // Ten zero bytes are two whole packets and half a third: a header of 0 means one raw pixel, so
    // a packet takes 4 bytes. The data ends long before the 35 pixels are filled. With the 18
    // bytes of header the file has the 28 bytes the message names.
    make("rle.tga", tga_bytes(header(10, 5, 7, 24), Bytes(10)));
    Bytes index_outside = f_mapped_file();
    // The pixels stand at the end of the file, so the last byte is the index of the last pixel.
    // The map holds 7 to 9, and 10 is the first value beyond it; every other pixel is valid, so
    // the reader has to check through to the last one.
    index_outside.back() = 10;
    make("index_outside.tga", index_outside);
    make("grey24.tga", tga_bytes(header(11, 5, 7, 24), Bytes(200)));
    // The picture needs 3 x 2 x 2 = 12 bytes, and with the header 30. Eleven bytes make 29, one
    // short. Counting 15 bits as one byte would ask for only 24 and let the file pass.
    make("short15.tga", tga_bytes(header(2, 3, 2, 15), Bytes(11)));  // 15 bits take two bytes
    // Used on both sides: as an input the directory is named as such, as an output the system's
    // reason for the failed open is shown.
    ASSERT_EQ(mkdir((dir + "/a_directory").c_str(), 0755), 0);
    const std::string nowhere = "no/such/directory/out.tga";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;  // after "tgatool: "
    } cases[] = {
        {{"grey", "missing.tga", "out.tga"}, "missing.tga: the file could not be opened: No such file or directory"},
        {{"copy", "rle.tga", "out.tga"},
         "rle.tga: the file ends inside its run-length encoded pixels: 28 bytes do not hold 5 x 7 pixels"},
        {{"grey", "index_outside.tga", "out.tga"},
         "index_outside.tga: a pixel's index lies outside the colour map, which holds the entries 7 to 9"},
        {{"copy", "grey24.tga", "out.tga"},
         "grey24.tga: a depth of 24 bits does not fit the image type: grey-scale files have 8 or 16 bits"},
        {{"copy", "short15.tga", "out.tga"},
         "short15.tga: the file is shorter than its header says: it has 29 bytes, the header asks for 30"},
        {{"copy", "a_directory", "out.tga"}, "a_directory: it is a directory, not a file"},
        {{"copy", "f24.tga", nowhere}, nowhere + ": the file could not be opened: No such file or directory"},
        {{"grey", "f24.tga", "a_directory"}, "a_directory: the file could not be opened: Is a directory"},
        {{"sample", nowhere}, nowhere + ": the file could not be opened: No such file or directory"},
        {{"copy", "f24.tga", "/dev/full"},
         "/dev/full: the file could not be written completely: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        // The cases cover failures at opening, decoding and writing. /dev/full can be opened but
        // refuses every write, so its message is the one for an incomplete file and not the one
        // for a failed open.
        const Outcome outcome = tool(c.arguments);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err, "tgatool: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
        // The directory is shared by all cases, so an output left by one failed command would fail
        // the later ones too.
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
    // f24.tga was the input of several failed commands and must still have its first content.
    EXPECT_EQ(read_file(f24), f_file(3, false, false));
}

// Written over itself on a disk that fills up: the picture must survive. A shell
// sets the file-size limit (and ignores SIGXFSZ, so the write fails instead of
// the process dying), then runs the tool.
TEST_F(Tgatool, FailedWriteOverTheInputKeepsTheInput) {
    // The picture has to be large enough for both commands to hit the limit: copy writes 18 + 3600
    // = 3618 bytes, grey 18 + 1200 = 1218. A smaller picture would be written in full, and the
    // test would see exit status 0.
    std::uint8_t* pixels = malloc_copy(Bytes(40 * 30 * 3, 9));
    ASSERT_EQ(tga_write((dir + "/in.tga").c_str(), 40, 30, 24, pixels), TGA_OK);
    const Bytes before = read_file(dir + "/in.tga");
    for (const char* command : {"copy", "grey"}) {
        SCOPED_TRACE(command);
        // The ignored signal and the limit are both passed on through exec, so they hold for the
        // tool. exec also puts the tool in the shell's place, so the status that run sees is the
        // tool's own.
        const Outcome outcome = run(
            "/bin/bash",
            {"-c", std::string("trap '' XFSZ; ulimit -f 1; exec ") + TGATOOL_PATH + " " + command + " in.tga in.tga"},
            dir, dir);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err, "tgatool: in.tga: the file could not be written completely: File too large\n");
        // The same before serves both commands, since the first must not have changed the file
        // either.
        EXPECT_EQ(read_file(dir + "/in.tga"), before);
    }
    // Nothing left beside it but the test's own output files.
    std::vector<std::string> names;
    // The order in which a directory is listed is not specified, so the names are sorted before
    // the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // The exact list is compared, so any new file left by a failed write fails the test, whatever
    // its name. The two names with a dot are the capture files of run, and they sort before the
    // letters.
    EXPECT_EQ(names, (std::vector<std::string>{".stderr", ".stdout", "in.tga"}));
}

TEST_F(Tgatool, SampleIsTheDefaultTextureOfTheBuild) {
    const Outcome sample = tool({"sample", "sky.tga"});
    ASSERT_EQ(sample.exit_status, 0) << sample.err;
    EXPECT_EQ(sample.out + sample.err, "");
    const Bytes written = read_file(dir + "/sky.tga");
    EXPECT_EQ(written, read_file(DEFAULT_TEXTURE_PATH));
    // 18 bytes of header and 512 x 512 pixels of 3 bytes make 786450, which leaves no room for an
    // ID field, a colour map or a footer.
    EXPECT_EQ(written.size(), 18u + 512 * 512 * 3);
    EXPECT_EQ(tool({"info", "sky.tga"}).exit_status, 0);
}

TEST_F(Tgatool, CommandLineMistakesAreUsageErrors) {
    make("f24.tga", f_file(3, false, false));
    const std::vector<std::string> cases[] = {
        {},
        {"frob"},
        {"info"},
        {"info", "--json"},
        {"info", "-x", "f24.tga"},
        {"grey", "f24.tga"},
        {"grey", "--json", "f24.tga", "out.tga"},
        {"copy", "f24.tga", "out.tga", "more.tga"},
        {"sample"},
        {"sample", "out.tga", "more.tga"},
        // "-" is no stream: refused wherever a file goes, and nothing named "-" appears.
        {"info", "-"},
        {"info", "f24.tga", "-"},
        {"grey", "-", "out.tga"},
        {"copy", "f24.tga", "-"},
        {"sample", "-"},
    };
    // Each case has a single mistake, and status 2 sets it apart from the failures on files, which
    // give 1. The message must start with "tgatool: " and have the usage on a line of its own,
    // hence the newline in the text searched for.
    for (const std::vector<std::string>& arguments : cases) {
        std::string line;
        for (const std::string& argument : arguments) line += argument + " ";
        SCOPED_TRACE(line);
        const Outcome outcome = tool(arguments);
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("tgatool: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find("\nUsage: tgatool "), std::string::npos) << outcome.err;
        // This holds only while no file called "-" has been made; the commands below that make one
        // on purpose have to stay behind this loop.
        EXPECT_FALSE(exists(dir + "/-"));
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
    EXPECT_EQ(tool({"info", "-"}).err,
              "tgatool: -: standard input and output are not supported: name a file (./- for a file called '-')\n"
              "Usage: tgatool info [--json] FILE... ('tgatool info --help' tells more)\n");

    // The ways around: "./-" is a file like any other, and "--" ends the options.
    EXPECT_EQ(tool({"copy", "f24.tga", "./-"}).exit_status, 0);
    // Reads the file that the command before it wrote, so the order of the two matters. Without
    // "--" the name -x.tga would be taken for an option.
    EXPECT_EQ(tool({"copy", "--", "./-", "-x.tga"}).exit_status, 0);
    EXPECT_EQ(read_file(dir + "/-x.tga"), f_file(3, false, false));
}

TEST_F(Tgatool, HelpForTheToolAndEveryCommand) {
    const Outcome help = tool({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.err, "");
    // The newline and two spaces in front of each synopsis make it match only at the start of an
    // indented line, not somewhere within a sentence.
    for (const char* synopsis : {"info [--json] FILE...", "grey IN OUT", "copy IN OUT", "sample OUT"})
        EXPECT_NE(help.out.find(std::string("\n  ") + synopsis), std::string::npos) << synopsis;

    const std::vector<std::string> cases[] = {
        {"-h"}, {"info", "--help"}, {"grey", "--help"}, {"copy", "in.tga", "out.tga", "-h"}, {"sample", "--help"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments[0]);
        // The copy case asks for help behind two file names, of which in.tga does not exist: help
        // must win before any file is touched, and the check after the loop sees that no output
        // was made.
        const Outcome outcome = tool(arguments);
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_EQ(outcome.err, "");
        // A case of one word is the tool's own help, so only "Usage: tgatool " is asked for. With
        // more words the command's name must follow, as in "Usage: tgatool info".
        EXPECT_EQ(outcome.out.rfind("Usage: tgatool " + (arguments.size() > 1 ? arguments[0] : ""), 0), 0u);
        EXPECT_NE(outcome.out.find("Exit status: 0"), std::string::npos);
    }
    EXPECT_FALSE(exists(dir + "/out.tga"));
}

// The version the package and the manual pages carry too, on stdout in the form
// GNU tools use, and only as the tool's first argument.
TEST_F(Tgatool, VersionIsTheProjectsVersion) {
    const Outcome version = tool({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.err, "");
    // The version macro is a string literal, which the compiler joins with its neighbours, so the
    // expected line changes with the project's version and needs no edit here.
    EXPECT_EQ(version.out, "tgatool (texturen) " TEXTUREN_VERSION "\n");

    // Behind a command --version is an unknown option like any other: a usage error, with no
    // version on stdout.
    const Outcome misplaced = tool({"info", "--version"});
    EXPECT_EQ(misplaced.exit_status, 2);
    EXPECT_EQ(misplaced.out, "");
}

// What ImageMagick writes from a photo and from a picture with a palette: the
// refusals explained with their remedy, and tgatool copy as the remedy; or
// ImageMagick told to write what the viewer takes.
TEST_F(Tgatool, ImageMagicksFilesAreExplainedAndTheReadmeCommandMakesATexture) {
    convert({"-size", "1500x1000", "gradient:orange-navy", "-swirl", "120", "photo.jpg"});
    convert({"-size", "120x80", "plasma:fractal", "-seed", "7", "-colors", "16", "palette.gif"});
    convert({"photo.jpg", "-compress", "RLE", "rle.tga"});
    convert({"palette.gif", "palette.tga"});
    for (const char* source : {"photo.jpg", "palette.gif"}) {
        const std::string target = std::string(source) + ".tga";
        // "1024x1024>" shrinks what is larger and leaves the rest alone: 1500 x 1000 becomes 1024
        // x 683, as 1000 * 1024 / 1500 is 682.7, and 120 x 80 stays. The summary below expects
        // these sizes.
        convert({source, "-auto-orient", "-resize", "1024x1024>", "-type", "TrueColor", "-compress", "none", target});
    }
    // The copies are made before the summary, which lists them next to their sources: the same
    // sizes, now of type 2 with 24 bits and accepted.
    for (const char* source : {"rle.tga", "palette.tga"}) {
        const Outcome copy = tool({"copy", source, std::string("copy-of-") + source});
        EXPECT_EQ(copy.exit_status, 0) << copy.err;
    }
    int exit_status = 0;
    std::string err;
    EXPECT_EQ(json_summary({"rle.tga", "palette.tga", "photo.jpg.tga", "palette.gif.tga", "copy-of-rle.tga",
                            "copy-of-palette.tga"},
                           &exit_status, &err),
              std::string("rle.tga -1 TGA_ERR_TYPE False 10 24 1500 1000 3 bottom-up | the viewer takes "
                          "uncompressed files only, and this one is run-length encoded | ") +
                  tga_status_text(TGA_ERR_TYPE) +
                  " | tgatool copy rle.tga textur.tga makes one it takes\n"
                  "palette.tga -3 TGA_ERR_COLORMAP False 1 8 120 80 1 bottom-up | the viewer takes true-colour "
                  "and grey-scale files only, and this one is colour-mapped | " +
                  tga_status_text(TGA_ERR_COLORMAP) +
                  " | tgatool copy palette.tga textur.tga makes one it takes\n"
                  "photo.jpg.tga 0 TGA_OK True 2 24 1024 683 3 top-down | None | " +
                  tga_status_text(TGA_OK) +
                  " | None\n"
                  "palette.gif.tga 0 TGA_OK True 2 24 120 80 3 top-down | None | " +
                  tga_status_text(TGA_OK) +
                  " | None\n"
                  "copy-of-rle.tga 0 TGA_OK True 2 24 1500 1000 3 bottom-up | None | " +
                  tga_status_text(TGA_OK) +
                  " | None\n"
                  "copy-of-palette.tga 0 TGA_OK True 2 24 120 80 3 bottom-up | None | " +
                  tga_status_text(TGA_OK) + " | None\n");
    // Two of the six files are refused, which is enough for status 1; stderr must name those two
    // and no other.
    EXPECT_EQ(exit_status, 1);
    EXPECT_EQ(err,
              "tgatool: rle.tga: the viewer takes uncompressed files only, and this one is run-length "
              "encoded: tgatool copy rle.tga textur.tga makes one it takes\n"
              "tgatool: palette.tga: the viewer takes true-colour and grey-scale files only, and this one is "
              "colour-mapped: tgatool copy palette.tga textur.tga makes one it takes\n");
    // The copy holds the picture as the file declares it, as ImageMagick's
    // -compress none file of the same picture does (both bottom row first).
    convert({"palette.gif", "-type", "TrueColor", "-compress", "none", "-orient", "BottomLeft", "plain.tga"});
    TgaImage* copied = tga_load((dir + "/copy-of-palette.tga").c_str());
    TgaImage* plain = tga_load((dir + "/plain.tga").c_str());
    // Both images must have loaded before 120 x 80 x 3 = 28800 bytes are read from each.
    ASSERT_EQ(copied->status, TGA_OK);
    ASSERT_EQ(plain->status, TGA_OK);
    EXPECT_EQ(Bytes(copied->pixels, copied->pixels + 120 * 80 * 3), Bytes(plain->pixels, plain->pixels + 120 * 80 * 3));
    tga_free(copied);
    tga_free(plain);
}

}  // namespace

namespace {

// The record of a decoded file, compared field by field with a picture.
struct Decoded {
    // The pixels are a copy, so a Decoded outlives the image it came from. They are empty when the
    // file was not decoded, and a test should look at status first.
    int status, bits, width, height;
    Bytes pixels;
};

Decoded decode_file(const std::string& path) {
    // Uses tga_decode and not tga_load, as the inputs and the converted files include run-length
    // encoded and colour-mapped ones, which the viewer's reader refuses.
    TgaImage* image = tga_decode(path.c_str());
    Decoded out{image->status, image->bits_per_pixel, image->width, image->height, {}};
    // Pixels are taken only from a decoded image. The size is multiplied out before it is divided
    // by 8: 5 * 7 * 24 / 8 gives 105. The depth is that of the decoded picture, so a colour-mapped
    // file counts with 24 bits here and not with the 8 of its indices.
    if (image->status == TGA_OK)
        out.pixels.assign(image->pixels, image->pixels + image->width * image->height * image->bits_per_pixel / 8);
    tga_free(image);
    return out;
}

}  // namespace

// Every option and all of them together, on every kind of input: the same picture
// comes back from the decoder, and the file is what tga_write_as writes.
TEST_F(Tgatool, ConvertWritesEachFormOfTheSamePicture) {
    // bits is the depth of the decoded picture, not of the file: the colour-mapped file has
    // indices of 8 bits but gives 24. Every form written from an input must decode to that depth
    // again.
    const struct {
        const char* name;
        Bytes file;
        int bits;
    } inputs[] = {
        {"8-bit", f_file(1, false, false), 8},   {"24-bit top-down with extras", f_file(3, true, true), 24},
        {"32-bit", f_file(4, false, false), 32}, {"run-length encoded", f_rle_file(), 24},
        {"colour-mapped", f_mapped_file(), 24},
    };
    // The values follow the order of the struct's members: run-length encoding, top-left origin,
    // colour map, ID text, TGA 2.0. The ID comes twice, as two words and with "=", and both must
    // give the same options.
    const struct {
        std::vector<std::string> options;
        TgaWriteOptions expected;
    } forms[] = {
        {{}, {false, false, false, nullptr, false}},
        {{"--rle"}, {true, false, false, nullptr, false}},
        {{"--top-left"}, {false, true, false, nullptr, false}},
        {{"--colour-map"}, {false, false, true, nullptr, false}},
        {{"--id", "a picture"}, {false, false, false, "a picture", false}},
        {{"--id=a picture"}, {false, false, false, "a picture", false}},
        {{"--tga2"}, {false, false, false, nullptr, true}},
        {{"--rle", "--top-left", "--colour-map", "--id", "all", "--tga2"}, {true, true, true, "all", true}},
    };
    for (const auto& input : inputs) {
        make("in.tga", input.file);
        // Decoded once for each input and used as the reference for all forms of it. in.tga stays
        // the same in the inner loop, while out.tga is written over by each form.
        const Decoded picture = decode_file(dir + "/in.tga");
        ASSERT_EQ(picture.status, TGA_OK);
        for (const auto& f : forms) {
            std::string line;
            for (const std::string& option : f.options) line += option + " ";
            SCOPED_TRACE(std::string(input.name) + ": " + line);
            // The arguments are passed as a list and not through a shell, so the space in "a
            // picture" needs no quoting and stays within one argument.
            std::vector<std::string> arguments{"convert"};
            arguments.insert(arguments.end(), f.options.begin(), f.options.end());
            arguments.insert(arguments.end(), {"in.tga", "out.tga"});
            const Outcome outcome = tool(arguments);
            ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
            EXPECT_EQ(outcome.out + outcome.err, "");
            const Decoded back = decode_file(dir + "/out.tga");
            EXPECT_EQ(back.status, TGA_OK);
            EXPECT_EQ(back.bits, input.bits);
            EXPECT_EQ(back.width, F_WIDTH);
            EXPECT_EQ(back.height, F_HEIGHT);
            EXPECT_EQ(back.pixels, picture.pixels);
            // Describes the reference picture for tga_encode: type 3 for 8 bits, otherwise 2. The
            // pixels still belong to the vector in picture, so this image must not be given to
            // tga_free; the const_cast is needed because the member is not const.
            TgaImage image{TGA_OK,
                           static_cast<std::uint8_t>(input.bits == 8 ? 3 : 2),
                           static_cast<std::uint8_t>(input.bits),
                           F_WIDTH,
                           F_HEIGHT,
                           const_cast<std::uint8_t*>(picture.pixels.data()),
                           {}};
            std::uint8_t* bytes = nullptr;
            std::size_t size = 0;
            // Comparing decoded pixels alone would miss an option that had no effect, as each form
            // decodes to the same picture. Comparing with the bytes of tga_encode shows that every
            // option reached the writer. The buffer is the caller's to release with std::free.
            ASSERT_EQ(tga_encode(&image, &f.expected, &bytes, &size), TGA_OK);
            EXPECT_EQ(read_file(dir + "/out.tga"), Bytes(bytes, bytes + size));
            std::free(bytes);
        }
    }
    // Without options, convert writes what copy writes.
    make("in.tga", f_rle_file());
    ASSERT_EQ(tool({"convert", "in.tga", "converted.tga"}).exit_status, 0);
    ASSERT_EQ(tool({"copy", "in.tga", "copied.tga"}).exit_status, 0);
    EXPECT_EQ(read_file(dir + "/converted.tga"), read_file(dir + "/copied.tga"));
}

TEST_F(Tgatool, InfoShowsTheIdFieldAndTheExtensionArea) {
    make("in.tga", f_file(4, false, false));
    ASSERT_EQ(tool({"convert", "--rle", "--id", "a test picture", "--tga2", "in.tga", "out.tga"}).exit_status, 0);
    const Outcome text = tool({"info", "out.tga"});
    for (const std::string& line : std::vector<std::string>{
             "  image ID         \"a test picture\"\n", "  author           none\n", "  comments         none\n",
             "  date and time    none\n", "  job              none, time 0:00:00\n",
             "  software         texturen, version " + signed_version() + "\n",
             "  key colour       #00000000 (A R G B)\n", "  pixel aspect     none\n", "  gamma            none\n",
             "  attributes type  3 (alpha)\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;

    // Another writer's area, every field set, and an ID field of bytes that are no text.
    Bytes extension(495, 0);
    // Size 495 in two bytes, low one first: 239 and 1.
    extension[0] = 495 & 0xff;
    extension[1] = 495 >> 8;
    // Copies the letters without an ending zero; the area was filled with zeros, and those left
    // behind the text end it. The text must be shorter than its field, or it would run into the
    // next one.
    const auto put_text = [&](std::size_t at, const std::string& text) {
        std::copy(text.begin(), text.end(), extension.begin() + static_cast<long>(at));
    };
    // Writes a number low byte first, the order the file uses: 412 becomes 0x9c, 0x01.
    const auto put16_at = [&](std::size_t at, std::uint16_t value) {
        extension[at] = static_cast<std::uint8_t>(value & 0xff);
        extension[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    put_text(2, "A. Painter");
    put_text(43, "first line");
    // The comment field is made of lines of 81 bytes, so the second line starts at 124. The tool
    // shows the lines joined by " / " in its text and by a newline in JSON.
    put_text(43 + 81, "second line");
    const std::uint16_t stamp[6] = {12, 24, 2026, 18, 5, 9};
    // Six numbers of two bytes at 367 to 378, in the order month, day, year, hour, minute, second.
    // The tool prints the year first, and pads the 5 and the 9 to two digits.
    for (int i = 0; i < 6; ++i) put16_at(367 + 2 * i, stamp[i]);
    put_text(379, "job 7");
    put16_at(420, 2);
    put16_at(422, 30);
    put16_at(424, 5);
    put_text(426, "Painter");
    // The version is stored as a number a hundred times as large, with a letter behind it: 412 and
    // 'b' are shown as 4.12b.
    put16_at(467, 412);
    extension[469] = 'b';
    // The key colour is one number of four bytes, so its low half comes first: 0x3344 at 470 and
    // 0x1122 at 472 together read 0x11223344.
    put16_at(470, 0x3344);
    put16_at(472, 0x1122);
    // Aspect ratio and gamma are each two numbers, the upper part of the fraction first: 4 and 3
    // are shown as 4/3, 22 and 10 as 22/10, neither reduced nor divided.
    put16_at(474, 4);
    put16_at(476, 3);
    put16_at(478, 22);
    put16_at(480, 10);
    extension[494] = 4;
    TgaHeader h = header(2, 1, 1, 24);
    h.id_length = 3;
    // The area starts behind the header, 3 bytes of ID and the single 24-bit pixel: 24. The footer
    // below stores the offset in its first byte and leaves the other three at zero, so it has to
    // stay under 256.
    const std::size_t offset = 18 + 3 + 3;
    // The first three bytes are the ID, which is no printable text, and the other three the pixel.
    Bytes rest{0x01, 0xff, 0x00, 10, 20, 30};
    rest.insert(rest.end(), extension.begin(), extension.end());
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

    // id must be null while id_length is still 3: the bytes cannot be shown as text, but their
    // number is known. repr makes the newline between the comment lines visible, and hex undoes
    // the plain number that JSON has for the key colour.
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
    // A changing pattern fills the pixels; the next three statements then shape its end and one
    // byte into what looks like a footer and an area.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
    pixels[494] = 0;  // the attributes type of an "area" at offset 18
    // The last 26 of the 804 bytes become a valid footer, and its offset is then set from 24 to
    // 18, the first pixel. An area of 495 bytes there would fit within the file, so the offset
    // must be refused because the pixels run to the very end.
    std::copy(footer.begin(), footer.end(), pixels.end() - static_cast<std::ptrdiff_t>(footer.size()));
    pixels[pixels.size() - 26] = 18;
    make("inside.tga", tga_bytes(header(2, 201, 1, 32), pixels));
    const Outcome inside = tool({"info", "inside.tga"});
    EXPECT_NE(inside.out.find("  extension area   none\n"), std::string::npos) << inside.out;
    // Looked for as well as the "none" above, so that a report naming no area but still showing
    // its fields would fail.
    EXPECT_EQ(inside.out.find("attributes type"), std::string::npos) << inside.out;
    const Outcome inside_json = tool({"info", "--json", "inside.tga"});
    EXPECT_NE(inside_json.out.find("\"attributes_type\":null"), std::string::npos) << inside_json.out;
}

TEST_F(Tgatool, ConvertRefusesAsCopyDoes) {
    make("f24.tga", f_file(3, false, false));
    make("rle.tga", tga_bytes(header(10, 5, 7, 24), Bytes(10)));
    // Hundreds of colours: too many for a map.
    TgaHeader h = header(2, 37, 23, 24);
    make("colours.tga", tga_bytes(h, noise(37 * 23 * 3, 3)));
    const std::string nowhere = "no/such/directory/out.tga";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"convert", "missing.tga", "out.tga"}, "missing.tga: the file could not be opened: No such file or directory"},
        {{"convert", "--rle", "rle.tga", "out.tga"},
         "rle.tga: the file ends inside its run-length encoded pixels: 28 bytes do not hold 5 x 7 pixels"},
        {{"convert", "--colour-map", "colours.tga", "out.tga"},
         "out.tga: the picture has more than 256 colours: a colour map holds 256"},
        {{"convert", "--rle", "f24.tga", nowhere},
         nowhere + ": the file could not be opened: No such file or directory"},
        {{"convert", "--tga2", "f24.tga", "/dev/full"},
         "/dev/full: the file could not be written completely: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        // The colour-map case fails only after the input was read and names out.tga in its
        // message, the file that could not be made in the form asked for; the failures of reading
        // name the input.
        const Outcome outcome = tool(c.arguments);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err, "tgatool: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
    // In place, refused: the input stays, and nothing is left beside it.
    const Bytes before = read_file(dir + "/colours.tga");
    // The refusal comes from the picture's colours, so the input must be left as it was although
    // it is also the output.
    EXPECT_EQ(tool({"convert", "--colour-map", "colours.tga", "colours.tga"}).exit_status, 1);
    EXPECT_EQ(read_file(dir + "/colours.tga"), before);
    // In place on a disk that fills up: the input survives.
    const Outcome full = run("/bin/bash",
                             {"-c", std::string("trap '' XFSZ; ulimit -f 1; exec ") + TGATOOL_PATH +
                                        " convert --rle --tga2 colours.tga colours.tga"},
                             dir, dir);
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_EQ(full.err, "tgatool: colours.tga: the file could not be written completely: File too large\n");
    EXPECT_EQ(read_file(dir + "/colours.tga"), before);
    // In place, written: the new form replaces it.
    EXPECT_EQ(tool({"convert", "--rle", "f24.tga", "f24.tga"}).exit_status, 0);
    // The third byte of the header is the image type, and 10 is run-length encoded true-colour.
    // The file was type 2 before, so this shows that the new form took its place.
    EXPECT_EQ(read_file(dir + "/f24.tga")[2], 10);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tgatool-"), std::string::npos) << entry.path();

    // Usage errors: nothing done, exit status 2.
    const std::string long_id(256, 'x');
    // An ID of 256 characters is one more than the length byte of the header can hold. "--id" at
    // the very end has no value, even behind two complete file names. --json and --rle exist, but
    // not for the command they are given to.
    const std::vector<std::string> usage[] = {
        {"convert", "f24.tga"},
        {"convert", "--id"},
        {"convert", "f24.tga", "out.tga", "--id"},
        {"convert", "--id", long_id, "f24.tga", "out.tga"},
        {"convert", "--frob", "f24.tga", "out.tga"},
        {"convert", "--json", "f24.tga", "out.tga"},
        {"copy", "--rle", "f24.tga", "out.tga"},
        {"convert", "f24.tga", "-"},
    };
    for (const std::vector<std::string>& arguments : usage) {
        SCOPED_TRACE(arguments[1]);
        const Outcome outcome = tool(arguments);
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_NE(outcome.err.find("\nUsage: tgatool "), std::string::npos) << outcome.err;
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
}
