// Many files at once: grey, copy and convert with --to DIR and --in-place, side by
// side on several threads; a refused file stays as it was and is told at the end.

#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The names in `path`, less "." and "..".
std::set<std::string> names_in(const std::string& path) {
    // A set sorts the names and so hides the order in which readdir gives them; the tests can
    // compare whole directories with ==.
    std::set<std::string> names;
    DIR* directory = opendir(path.c_str());
    // A directory that cannot be opened gives the same empty set as an empty one, so a caller that
    // expects no names cannot tell the two apart.
    if (!directory) return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(directory);
    return names;
}

// Gives each test seven inputs in a scratch directory, with out/ for the batch under test and one/
// for reference files. Most tests run the batch, then compare its files byte for byte with what
// the single-file form of the same command writes.
class Batch : public Tgatool {
protected:
    // Good files of every kind, and two the decoder refuses.
    const std::vector<std::string> good = {"f24.tga", "rle.tga", "mapped.tga", "f16.tga", "grey.tga"};
    const std::vector<std::string> refused = {"short.tga", "photo.tga"};
    // Filled by SetUp with the good and the refused files in the order in which the batch gets
    // them.
    std::vector<std::string> all;

    void SetUp() override {
        make("f24.tga", f_file(3, false, true));
        make("rle.tga", f_rle_file());
        make("mapped.tga", f_mapped_file());
        make("f16.tga", f16_file(true));
        make("grey.tga", f_file(1, true, false));
        Bytes short_file = f_rle_file();
        // Four bytes off the end leave the header whole, so the refusal comes from the pixels, as
        // SUMMARY_TAIL words it.
        short_file.resize(short_file.size() - 4);
        make("short.tga", short_file);
        // The PNG signature and one chunk length, 12 bytes in all and nothing after them: enough
        // to be known as a PNG, too little to be read as one. The first test counts these 12 bytes
        // again at its end.
        make("photo.tga", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13});
        all = good;
        // The order becomes f24, rle, short, photo, mapped, f16, grey. The summary is expected to
        // name short.tga before photo.tga, as here, whichever thread is done first.
        all.insert(all.begin() + 2, refused.begin(), refused.end());  // refusals among the others
        // Both directories must be there before a run, since --to refuses a directory that does
        // not exist. They are kept apart so that reference files do not show among the names in
        // out/.
        mkdir((dir + "/out").c_str(), 0755);
        mkdir((dir + "/one").c_str(), 0755);
    }

    // What `command` with `options` writes of `file` alone, as IN OUT.
    Bytes one_by_one(const std::vector<std::string>& command, const std::string& file) {
        // The paths given to the tool are relative, while the result is read back under dir, so
        // this relies on the tool running with dir as its working directory. A second call for the
        // same file writes over the first reference.
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {file, "one/" + file});
        // EXPECT, not ASSERT: a googletest ASSERT returns without a value and so does not compile
        // in a function that returns Bytes.
        EXPECT_EQ(tool(arguments).exit_status, 0) << file;
        return read_file(dir + "/one/" + file);
    }

    // Takes its first list by value, so the caller's list stays as it was and calls can be nested:
    // with(with({"copy"}, all), {"--to", "out"}) puts the options after the files.
    std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

// Stops after the sentence on short.tga, because the one on photo.tga depends on whether the build
// has the picture readers. Tests therefore compare it as the start of the message, not the whole.
constexpr const char* SUMMARY_TAIL =
    "; 2 refused:\n"
    "tgatool: short.tga: the file ends inside its run-length encoded pixels";

// Runs four commands over the same seven files; one refusal must neither stop the files after it
// nor leave anything in out/.
TEST_F(Batch, ToADirectoryEachFileUnderItsOwnName) {
    const std::vector<std::string> commands[] = {
        {"convert", "--rle"}, {"convert", "--colour-map", "--top-left"}, {"copy"}, {"grey"}};
    // Runs parallel to `commands`, entry for entry; a command added there needs its word here and
    // a higher loop bound.
    const char* done[] = {"converted", "converted", "copied", "turned grey"};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(commands[c][0] + " " + (commands[c].size() > 1 ? commands[c][1] : ""));
        // Clears what the command before wrote, or a file this one failed to write would still be
        // found. names_in has closed the directory before the first removal.
        for (const std::string& name : names_in(dir + "/out")) std::remove((dir + "/out/" + name).c_str());
        const Outcome outcome = tool(with(with(commands[c], all), {"--to", "out"}));
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.out, "");
        // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
        EXPECT_EQ(outcome.err.rfind(std::string("tgatool: 5 of 7 files ") + done[c] + SUMMARY_TAIL, 0), 0u)
            << outcome.err;
        // Read as a PNG, where the build has the picture readers, and cut short.
        const char* refusal = TEXTUREN_PICTURES ? "\ntgatool: photo.tga: the PNG file ends inside its header"
                                                : "\ntgatool: photo.tga is a PNG picture, not a TGA file";
        // The newline that `refusal` begins with makes the sentence start a line of its own.
        EXPECT_NE(outcome.err.find(refusal), std::string::npos) << outcome.err;
        // Equality, not inclusion: a partial or empty file left for short.tga or photo.tga would
        // fail here too.
        EXPECT_EQ(names_in(dir + "/out"), std::set<std::string>(good.begin(), good.end()));
        for (const std::string& file : good) EXPECT_EQ(read_file(dir + "/out/" + file), one_by_one(commands[c], file));
    }
    // The originals are as they were.
    EXPECT_EQ(read_file(dir + "/rle.tga"), f_rle_file());
    EXPECT_EQ(read_file(dir + "/photo.tga").size(), 12u);
}

TEST_F(Batch, InPlaceReplacesEachFileAndLeavesTheRefusedAsTheyWere) {
    std::vector<Bytes> expected;
    // The references have to be made first, since the batch below replaces the very files they are
    // made from.
    for (const std::string& file : good) expected.push_back(one_by_one({"convert", "--rle", "--tga2"}, file));
    const Bytes short_file = read_file(dir + "/short.tga");
    // A mode that a newly created file would hardly get by default, so that a replacement which
    // does not carry over the old file's mode shows.
    chmod((dir + "/f24.tga").c_str(), 0640);

    const Outcome outcome = tool(with({"convert", "--in-place", "--rle", "--tga2", "-j", "3"}, all));
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err.rfind(std::string("tgatool: 5 of 7 files converted") + SUMMARY_TAIL, 0), 0u) << outcome.err;
    for (std::size_t i = 0; i < good.size(); ++i) EXPECT_EQ(read_file(dir + "/" + good[i]), expected[i]) << good[i];
    EXPECT_EQ(read_file(dir + "/short.tga"), short_file);
    struct stat facts;
    ASSERT_EQ(stat((dir + "/f24.tga").c_str(), &facts), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(facts.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    std::set<std::string> names = names_in(dir);
    // names_in leaves out just "." and "..", so a leftover whose name begins with a dot is seen as
    // well.
    for (const std::string& name : names) EXPECT_EQ(name.find(".tgatool-"), std::string::npos) << name;
}

// With nothing refused the summary drops its "of N" and goes to one line; the second run checks
// the singular, "1 file".
TEST_F(Batch, EveryFileWrittenSaysSoAndExitsWithZero) {
    const Outcome outcome = tool(with({"copy", "--to", "out"}, good));
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "tgatool: 5 files copied\n");
    EXPECT_EQ(tool({"grey", "--in-place", "grey.tga"}).err, "tgatool: 1 file turned grey\n");
}

TEST_F(Batch, OneThreadAndFourGiveTheSameFiles) {
    // Enough files that four threads have each several.
    std::vector<std::string> many;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "n" + std::to_string(i) + ".tga";
        // Varies the arguments in a cycle of 12, so neighbouring files differ: i = 0 gives 1 byte
        // a pixel, i = 1 gives 3 and i = 2 gives 4. A picture written under a neighbour's name
        // would then show.
        make(name, f_file(i % 3 == 0 ? 1 : i % 3 == 1 ? 3 : 4, i % 2 == 0, i % 4 == 0));
        many.push_back(name);
    }
    // Here one/ takes the output of a whole single-threaded batch, the reference for the runs with
    // four threads.
    EXPECT_EQ(tool(with({"convert", "--rle", "-j", "1", "--to", "one"}, many)).exit_status, 0);
    // read_file gives empty bytes for a missing file, so without this count two missing files
    // would compare as equal below.
    EXPECT_EQ(names_in(dir + "/one").size(), many.size());
    // Every usual spelling of the option.
    for (const std::vector<std::string>& four : {std::vector<std::string>{"-j", "4"}, {"-j=4"}, {"-j4"}}) {
        SCOPED_TRACE(four.back());
        // Each spelling starts from an empty directory; otherwise the files of the spelling before
        // could pass for its own.
        std::filesystem::remove_all(dir + "/four");
        mkdir((dir + "/four").c_str(), 0755);
        const Outcome outcome = tool(with(with({"convert", "--rle", "--to", "four"}, four), many));
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
        for (const std::string& name : many)
            EXPECT_EQ(read_file(dir + "/four/" + name), read_file(dir + "/one/" + name));
    }
    // Letters after the number make the option a usage error, status 2; it is not read as 4.
    EXPECT_EQ(tool(with({"convert", "-j4x", "--to", "four"}, many)).exit_status, 2);
}

// Files are known by what they are, not how they are named: a file named twice
// (or through a link) is done once; two outputs that are one file (a link, a
// hard link) are written by the first job only, and a job that would read a file
// another one replaces is refused. Each refusal is told and gives status 1.
TEST_F(Batch, OneFileIsDoneOnceAndWrittenByOneJob) {
    // Three bytes a pixel against one, so the content of an output tells which of the two inputs
    // it came from.
    const Bytes a = f_file(3, false, true), b = f_file(1, true, false);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, target; "=" first: a hard link
        std::vector<std::string> arguments;
        std::string err;
        std::vector<std::pair<std::string, std::string>> results;  // file, the input whose conversion it holds
    } cases[] = {
        {"one file named twice, in place",
         {},
         {"--in-place", "a.tga", "./a.tga"},
         "tgatool: 1 file converted\n",
         {{"a.tga", "a.tga"}}},
        {"and through a link",
         {{"link.tga", "a.tga"}},
         {"--in-place", "link.tga", "a.tga", "./link.tga"},
         "tgatool: 1 file converted\n",
         {{"a.tga", "a.tga"}}},
        {"two outputs one file through a link",
         {{"out/a.tga", "b.tga"}},
         {"--to", "out", "a.tga", "b.tga"},
         "tgatool: 1 of 2 files converted; 1 refused:\n"
         "tgatool: b.tga: its output out/b.tga is the file that a.tga is written to as out/a.tga, and a file holds "
         "one picture\n",
         {{"out/b.tga", "a.tga"}}},
        {"two outputs one file through a hard link",
         {{"=out/a.tga", "b.tga"}, {"out/b.tga", "=out/a.tga"}},
         {"--to", "out", "a.tga", "b.tga"},
         "tgatool: 1 of 2 files converted; 1 refused:\n"
         "tgatool: b.tga: its output out/b.tga is the file that a.tga is written to as out/a.tga, and a file holds "
         "one picture\n",
         {{"out/a.tga", "a.tga"}}},
        {"an input another job replaces",
         {{"=out/a.tga", "b.tga"}, {"link.tga", "out/a.tga"}},
         {"--to", "out", "a.tga", "link.tga"},
         "tgatool: 1 of 2 files converted; 1 refused:\n"
         "tgatool: link.tga: it is out/a.tga, which a.tga replaces: the two want a batch each, this one first\n",
         {{"out/a.tga", "a.tga"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the links of the case before along with its outputs. a.tga and b.tga are then
        // written afresh, because the in-place cases turn a.tga itself.
        std::filesystem::remove_all(dir + "/out");
        mkdir((dir + "/out").c_str(), 0755);
        make("a.tga", a);
        make("b.tga", b);
        // link.tga lies outside out/ and has to go separately, or symlink would fail on a name
        // that exists. remove takes away the link, not the file it points to.
        std::remove((dir + "/link.tga").c_str());
        for (const auto& [name, target] : c.links) {
            // A "=" before the name makes an ordinary file with the bytes of b, and the target is
            // not used. A "=" before the target makes a hard link to that file, which an earlier
            // entry must have created. With neither, the entry is a symbolic link.
            if (name[0] == '=') {
                make(name.substr(1), b);
            } else if (target[0] == '=') {
                ASSERT_EQ(link((dir + "/" + target.substr(1)).c_str(), (dir + "/" + name).c_str()), 0);
            } else {
                // The target is stored as written and resolved from the link's own directory:
                // out/a.tga pointing to "b.tga" means out/b.tga, not the input b.tga. That file
                // does not exist yet, so the job for a.tga creates it through the link.
                ASSERT_EQ(symlink(target.c_str(), (dir + "/" + name).c_str()), 0);
            }
        }
        // Turned, so that a picture turned twice shows.
        const Outcome outcome = tool(with({"convert", "--rotate", "90"}, c.arguments));
        // The expected status follows from the expected message: 1 when it speaks of a refusal,
        // else 0.
        EXPECT_EQ(outcome.exit_status, c.err.find("refused") == std::string::npos ? 0 : 1);
        EXPECT_EQ(outcome.err, c.err);
        for (const auto& [file, input] : c.results) {
            // The expected picture is made from the bytes in memory, since after an in-place run
            // a.tga no longer holds its original.
            make("input.tga", input == "a.tga" ? a : b);
            ASSERT_EQ(tool({"convert", "--rotate", "90", "input.tga", "expected.tga"}).exit_status, 0);
            EXPECT_EQ(read_file(dir + "/" + file), read_file(dir + "/expected.tga")) << file;
        }
    }
}

#if TEXTUREN_PICTURES
// --to DIR names each output for what it holds: a JPEG's or a WebP's TGA file is
// NAME.tga, a PNG's stays NAME.png (written as PNG), a TGA file keeps its name.
TEST_F(Batch, ToADirectoryNamesEachOutputForWhatItHolds) {
    convert({"-size", "7x5", "gradient:red-blue", "photo.jpg"});
    convert({"-size", "7x5", "gradient:red-blue", "pic.webp"});
    convert({"-size", "7x5", "gradient:red-blue", "look.png"});
    make("plain", f_file(3, false, false));
    make("upper.TGA", f_file(3, false, false));
    // The ".2" counts as a suffix and gives way to .tga, hence v1.tga below, while "plain" has
    // none and gets .tga added.
    make("v1.2", f_file(3, false, false));
    const Outcome outcome =
        tool({"copy", "--to", "out", "photo.jpg", "pic.webp", "look.png", "plain", "upper.TGA", "v1.2"});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(names_in(dir + "/out"),
              (std::set<std::string>{"photo.tga", "pic.tga", "look.png", "plain.tga", "upper.TGA", "v1.tga"}));
    // The reference is written as one/photo.jpg and the batch's file as out/photo.tga; the names
    // differ, the bytes must not.
    EXPECT_EQ(read_file(dir + "/out/photo.tga"), one_by_one({"copy"}, "photo.jpg"));
    const Bytes png = read_file(dir + "/out/look.png");
    // The min keeps the range inside the file when look.png is missing or shorter than four bytes,
    // so the test fails by comparison instead of reading past the end.
    EXPECT_EQ(Bytes(png.begin(), png.begin() + std::min<std::size_t>(png.size(), 4)), (Bytes{0x89, 'P', 'N', 'G'}));
}
#endif

// --in-place replaces a file only by one of its own format, as its name
// promises: a JPEG (or a PNG named .tga) is not overwritten with TGA bytes, nor
// a TGA file named .png with PNG; the sentence names --to, and the file stays.
TEST_F(Batch, InPlaceRefusesAPictureOfAnotherFormat) {
    convert({"-size", "7x5", "gradient:red-blue", "victim.jpg"});
    // The "png:" prefix sets the format whatever the name says, which gives a PNG under a .tga
    // name.
    convert({"-size", "7x5", "gradient:red-blue", "png:disguised.tga"});
    make("tga.png", f_file(3, false, false));
    // f24.tga must stay last: the loop below stops one short of the end, and before.back() is
    // taken to be the one file that is converted.
    const std::vector<std::string> files = {"victim.jpg", "disguised.tga", "tga.png", "f24.tga"};
    std::vector<Bytes> before;
    for (const std::string& file : files) before.push_back(read_file(dir + "/" + file));
    const Outcome outcome = tool(with({"convert", "--flop", "--in-place"}, files));
    EXPECT_EQ(outcome.exit_status, 1);
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        EXPECT_EQ(read_file(dir + "/" + files[i]), before[i]) << files[i];
    // --flop mirrors the picture, and an F is not its own mirror image, so a converted file must
    // differ from its old bytes.
    EXPECT_NE(read_file(dir + "/f24.tga"), before.back());
    // The status and the untouched bytes are checked in every build, the exact sentences just
    // where the picture readers are built in.
    if (TEXTUREN_PICTURES) {
        EXPECT_EQ(outcome.err,
                  "tgatool: 1 of 4 files converted; 3 refused:\n"
                  "tgatool: victim.jpg is a JPEG picture, and --in-place would write a TGA file under its name: write "
                  "it with --to DIR instead, which leaves it as it is (as victim.tga)\n"
                  "tgatool: disguised.tga is a PNG picture, and --in-place would write a TGA file under its name: "
                  "write it with --to DIR instead, which leaves it as it is (as disguised.tga)\n"
                  "tgatool: tga.png holds no PNG picture, and --in-place would write a PNG file over it: write it "
                  "with --to DIR instead, which leaves it as it is\n");
    }
}

TEST_F(Batch, TwoFilesOfOneNameAreNotWrittenToOnePlace) {
    mkdir((dir + "/a").c_str(), 0755);
    // One byte a pixel, unlike the three of f24.tga, so the last check shows that the file named
    // first is the one in out/.
    make("a/f24.tga", f_file(1, false, false));
    const Outcome outcome = tool({"copy", "f24.tga", "a/f24.tga", "--to", "out"});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err,
              "tgatool: 1 of 2 files copied; 1 refused:\n"
              "tgatool: a/f24.tga: another file of the same name is written to out/f24.tga\n");
    EXPECT_EQ(read_file(dir + "/out/f24.tga"), one_by_one({"copy"}, "f24.tga"));
}

TEST_F(Batch, MistakesAreUsageErrorsAndNothingIsWritten) {
    // The rows are: no input file (twice), both destinations at once, a thread count of 0 and one
    // that is a word, -j with plain IN OUT, "-" among a batch's inputs, and two commands that take
    // no batch options.
    const std::vector<std::string> usage[] = {
        {"convert", "--to", "out"},
        {"convert", "--in-place"},
        {"convert", "--to", "out", "--in-place", "f24.tga"},
        {"convert", "-j", "0", "--to", "out", "f24.tga"},
        {"convert", "-j", "many", "--in-place", "f24.tga"},
        {"copy", "-j", "4", "f24.tga", "out/f24.tga"},
        {"grey", "--to", "out", "-", "f24.tga"},
        {"sample", "--to", "out", "x.tga"},
        {"info", "--in-place", "f24.tga"},
    };
    for (const std::vector<std::string>& arguments : usage) {
        std::string line;
        for (const std::string& argument : arguments) line += argument + " ";
        SCOPED_TRACE(line);
        const Outcome outcome = tool(arguments);
        EXPECT_EQ(outcome.exit_status, 2);
        // The newline before "Usage" means that a line saying what is wrong comes first.
        EXPECT_NE(outcome.err.find("\nUsage: tgatool "), std::string::npos) << outcome.err;
        EXPECT_TRUE(names_in(dir + "/out").empty());
    }
    // Several rows name f24.tga with --in-place, where a write would not show in out/.
    EXPECT_EQ(read_file(dir + "/f24.tga"), f_file(3, false, true));

    // The command line is well formed here and the directory is what is missing, so the status is
    // 1, not 2, and the message carries no usage text.
    const Outcome no_directory = tool({"convert", "--to", "nowhere", "f24.tga"});
    EXPECT_EQ(no_directory.exit_status, 1);
    EXPECT_EQ(no_directory.err, "tgatool: nowhere: no such directory: --to names a directory that exists\n");
}

}  // namespace
