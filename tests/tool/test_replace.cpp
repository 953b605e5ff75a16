// tgatool's outputs and inputs as files: a symbolic link is written through to
// the file it names and stays a link; a file that is there is replaced only by a
// complete new one, keeping its permissions, so that a failed write harms
// nothing; every input is opened and read once, so that a FIFO works.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string link_text(const std::string& path) {
    char text[4096];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length < 0 ? "(not a link)" : std::string(text, static_cast<std::size_t>(length));
}

unsigned mode_of(const std::string& path) {
    struct stat facts;
    return stat(path.c_str(), &facts) == 0 ? facts.st_mode & 07777 : 0;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

// Whether this build's tgatool writes PNG (tools/pictures/); a build without it
// leaves out the cases of PNG outputs.
constexpr bool WRITES_PNG = TEXTUREN_PICTURES;

bool png_name(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".png"; }

class Replace : public Tgatool {
protected:
    // The names left in the directory that are not the test's: a replacement
    // leaves none of its new files behind.
    std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            const std::string name = entry.path().filename();
            if (name.find(".tgatool-") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

// convert --rle into names that are links, the input itself among them: the file
// at the end of the links gets the new picture, made if it is not there yet, and
// every link stays as it was.
TEST_F(Replace, ALinkIsWrittenThroughAndStaysALink) {
    const Bytes f24 = f_file(3, false, false);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/links").c_str(), 0755), 0);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, target
        std::vector<std::string> arguments;
        std::string written;  // the file that receives the picture
    } cases[] = {
        {"to the input", {{"link.tga", "in.tga"}}, {"convert", "--rle", "in.tga", "link.tga"}, "in.tga"},
        {"to another file", {{"link.tga", "other.tga"}}, {"convert", "--rle", "in.tga", "link.tga"}, "other.tga"},
        {"to a file not there yet", {{"link.tga", "new.tga"}}, {"convert", "--rle", "in.tga", "link.tga"}, "new.tga"},
        {"from another directory, relative",
         {{"links/l.tga", "../sub/deep.tga"}},
         {"convert", "--rle", "in.tga", "links/l.tga"},
         "sub/deep.tga"},
        {"absolute", {{"abs.tga", dir + "/sub/abs.tga"}}, {"convert", "--rle", "in.tga", "abs.tga"}, "sub/abs.tga"},
        {"through a chain of links",
         {{"one.tga", "links/two.tga"}, {"links/two.tga", "../other.tga"}},
         {"convert", "--rle", "in.tga", "one.tga"},
         "other.tga"},
        {"a batch's, in place", {{"link.tga", "in.tga"}}, {"convert", "--rle", "--in-place", "link.tga"}, "in.tga"},
        {"as PNG", {{"link.png", "sub/look.png"}}, {"copy", "in.tga", "link.png"}, "sub/look.png"},
    };
    for (const auto& c : cases) {
        if (!WRITES_PNG && png_name(c.written)) continue;
        SCOPED_TRACE(c.what);
        make("in.tga", f24);
        make("other.tga", Bytes(100, 7));
        for (const auto& [name, target] : c.links) {
            ASSERT_EQ(symlink(target.c_str(), (dir + "/" + name).c_str()), 0);
        }
        // What the same command writes to a plain new file.
        const bool png = c.arguments[0] == "copy";
        const std::vector<std::string> plain = {c.arguments[0], png ? "" : "--rle", "in.tga",
                                                png ? "plain.png" : "plain.tga"};
        ASSERT_EQ(tool(png ? std::vector<std::string>{"copy", "in.tga", "plain.png"} : plain).exit_status, 0);

        const Outcome outcome = tool(c.arguments);
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
        EXPECT_EQ(read_file(dir + "/" + c.written), read_file(dir + "/" + plain.back()));
        for (const auto& [name, target] : c.links) {
            EXPECT_EQ(link_text(dir + "/" + name), target) << name;
            std::remove((dir + "/" + name).c_str());
        }
        if (c.written != "in.tga") {
            EXPECT_EQ(read_file(dir + "/in.tga"), f24);
        }
        std::remove((dir + "/" + c.written).c_str());
        std::remove((dir + "/" + plain.back()).c_str());
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A name that leaves no room for the new file's suffix: the new file takes a short
// name of its own, and the file is replaced all the same.
TEST_F(Replace, ALongNameIsReplacedAllTheSame) {
    make("in.tga", f_file(3, false, false));
    const std::string longest(250, 'n');
    for (const std::string& name : {longest + ".tga", longest + ".png"}) {
        if (!WRITES_PNG && png_name(name)) continue;
        SCOPED_TRACE(name.substr(250));
        make(name, Bytes(10, 1));
        const Outcome outcome = tool({"copy", "in.tga", name});
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
        EXPECT_NE(read_file(dir + "/" + name), Bytes(10, 1));
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// A disk that fills up (a shell's file-size limit of 512 bytes; SIGXFSZ ignored,
// so that the write fails instead of the process dying) under every command that
// writes, into every kind of name that is there already: the file stays as it
// was, a link stays a link, nothing is left beside them.
TEST_F(Replace, AFailedWriteHarmsNoFileThatWasThere) {
    const Bytes noisy = tga_bytes(header(2, 41, 29, 24), noise(41 * 29 * 3, 5));  // more than 512 bytes in any form
    const Bytes other = Bytes(300, 7), other_png = Bytes(200, 8);
    const std::vector<std::vector<std::string>> commands = {
        {"copy", "in.tga"}, {"grey", "in.tga"}, {"convert", "--flop", "in.tga"}, {"reflect", "--size", "64", "in.tga"},
        {"sample"},
    };
    const struct {
        const char* out;
        const char* link_to;  // when `out` is a link
    } outs[] = {
        {"other.tga", nullptr},    {"link.tga", "other.tga"}, {"in.tga", nullptr},
        {"in_link.tga", "in.tga"}, {"other.png", nullptr},    {"link.png", "other.png"},
        {"new.tga", nullptr},      {"new.png", nullptr},      {"to_new.tga", "new.tga"},
    };
    for (const std::vector<std::string>& command : commands) {
        for (const auto& o : outs) {
            if (!WRITES_PNG && png_name(o.out)) continue;
            std::vector<std::string> arguments = command;
            arguments.push_back(o.out);
            SCOPED_TRACE(joined(arguments));
            make("in.tga", noisy);
            make("other.tga", other);
            make("other.png", other_png);
            if (o.link_to) {
                ASSERT_EQ(symlink(o.link_to, (dir + "/" + o.out).c_str()), 0);
            }
            const Outcome outcome =
                run("/bin/bash",
                    {"-c", std::string("trap '' XFSZ; ulimit -f 1; exec ") + TGATOOL_PATH + " " + joined(arguments)},
                    dir, dir);
            EXPECT_EQ(outcome.exit_status, 1);
            EXPECT_EQ(outcome.err, std::string("tgatool: ") + o.out +
                                       ": the file could not be written completely: File too large\n");
            EXPECT_EQ(read_file(dir + "/in.tga"), noisy);
            EXPECT_EQ(read_file(dir + "/other.tga"), other);
            EXPECT_EQ(read_file(dir + "/other.png"), other_png);
            EXPECT_FALSE(exists(dir + "/new.tga"));
            EXPECT_FALSE(exists(dir + "/new.png"));
            if (o.link_to) {
                EXPECT_EQ(link_text(dir + "/" + o.out), o.link_to);
                std::remove((dir + "/" + o.out).c_str());
            }
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
        }
    }
}

// Replacing a file gives its name a new file: another hard link of the old one
// keeps the old picture (writing in place would keep the links, but a stop part
// way would leave half a picture under every name). The help says so.
TEST_F(Replace, AHardLinkKeepsTheOldPictureAndTheHelpSaysSo) {
    const Bytes picture = f_file(3, false, false);
    make("in.tga", picture);
    ASSERT_EQ(tool({"convert", "--flop", "in.tga", "flopped.tga"}).exit_status, 0);
    const struct {
        std::vector<std::string> arguments;
        Bytes old;  // a.tga's and b.tga's before
    } cases[] = {
        {{"convert", "--flop", "in.tga", "a.tga"}, Bytes(10, 1)},
        {{"convert", "--flop", "--in-place", "a.tga"}, picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        std::remove((dir + "/b.tga").c_str());
        make("a.tga", c.old);
        ASSERT_EQ(link((dir + "/a.tga").c_str(), (dir + "/b.tga").c_str()), 0);
        EXPECT_EQ(tool(c.arguments).exit_status, 0);
        EXPECT_EQ(read_file(dir + "/a.tga"), read_file(dir + "/flopped.tga"));
        EXPECT_EQ(read_file(dir + "/b.tga"), c.old);
        struct stat facts;
        ASSERT_EQ(stat((dir + "/b.tga").c_str(), &facts), 0);
        EXPECT_EQ(facts.st_nlink, 1u);
    }
    std::string help = tool({"--help"}).out;
    std::replace(help.begin(), help.end(), '\n', ' ');
    EXPECT_NE(help.find("other hard links keep the old picture"), std::string::npos) << help;
}

// A replaced file keeps its permissions, not those of a new file; a file this
// user may not write (read-only, for all but root) is not replaced; a new file
// gets the usual permissions under the umask.
TEST_F(Replace, AReplacedFileKeepsItsPermissions) {
    for (const unsigned mode : {0600u, 0640u, 0604u, 0755u, 0444u}) {
        for (const char* out : {"out.tga", "out.png", "in.tga"}) {
            if (!WRITES_PNG && png_name(out)) continue;
            SCOPED_TRACE(std::string(out) + " " + std::to_string(mode));
            make("in.tga", f_file(3, false, false));
            if (std::string(out) != "in.tga") make(out, Bytes(10, 1));
            const Bytes before = read_file(dir + "/" + out);
            ASSERT_EQ(chmod((dir + "/" + out).c_str(), mode), 0);
            const Outcome outcome = tool({"convert", "--flop", "in.tga", out});
            EXPECT_EQ(mode_of(dir + "/" + out), mode);
            if ((mode & 0200) == 0 && geteuid() != 0) {
                EXPECT_EQ(outcome.exit_status, 1);
                EXPECT_EQ(outcome.err,
                          std::string("tgatool: ") + out + ": the file could not be opened: Permission denied\n");
                EXPECT_EQ(read_file(dir + "/" + out), before);
            } else {
                EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
                EXPECT_NE(read_file(dir + "/" + out), before);
            }
            chmod((dir + "/" + out).c_str(), 0644);
        }
    }
    const Outcome fresh =
        run("/bin/sh", {"-c", std::string("umask 027; exec ") + TGATOOL_PATH + " copy in.tga new.tga"}, dir, dir);
    EXPECT_EQ(fresh.exit_status, 0) << fresh.err;
    EXPECT_EQ(mode_of(dir + "/new.tga"), 0640u);
}

// `text` with `from` replaced by `to` and every run of spaces made one, so that
// reports on files of different names compare.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    std::string out;
    for (const char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// Every command, on a FIFO, on a pipe named /dev/fd/N as bash's <(cat FILE) makes
// it, and on a FIFO as its standard input, gives what it gives on the file: each
// opens its input once and reads it to its end (a second open of a FIFO would
// wait for a writer that never comes, until timeout ends it).
TEST_F(Replace, EveryCommandReadsAFifoAsTheFile) {
    make("in.tga", f_file(4, true, true));
    ASSERT_EQ(mkfifo((dir + "/in.fifo").c_str(), 0644), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"info"},
        {"info", "--json"},
        {"info", "--short"},
        {"copy"},
        {"grey"},
        {"convert", "--rle", "--tga2"},
        {"reflect", "--size", "64"},
    };
    const struct {
        const char* name;   // the input as the command names it
        const char* setup;  // what the shell does first
    } inputs[] = {
        {"in.fifo", "cat in.tga > in.fifo & "},
        {"/dev/fd/3", "exec 3< <(cat in.tga); "},
        {"-", "cat in.tga > in.fifo & exec 0< in.fifo; "},
    };
    for (const std::vector<std::string>& command : commands) {
        const bool writes = command[0] != "info";
        std::vector<std::string> from_file = command;
        from_file.push_back("in.tga");
        if (writes) from_file.push_back("from_file.tga");
        const Outcome direct = tool(from_file);
        ASSERT_NE(direct.exit_status, -1);
        for (const auto& input : inputs) {
            SCOPED_TRACE(joined(command) + " " + input.name);
            std::remove((dir + "/from_fifo.tga").c_str());
            const std::string line =
                std::string(TGATOOL_PATH) + " " + joined(command) + " " + input.name + (writes ? " from_fifo.tga" : "");
            const Outcome outcome = run("/bin/bash",
                                        {"-c", std::string(input.setup) + "timeout 20 " + line +
                                                   "; status=$?; kill %1 2>/dev/null; exit $status"},
                                        dir, dir);
            EXPECT_EQ(outcome.exit_status, direct.exit_status) << outcome.err;
            if (writes) {
                EXPECT_EQ(read_file(dir + "/from_fifo.tga"), read_file(dir + "/from_file.tga"));
            } else {
                EXPECT_EQ(renamed(outcome.out, input.name, input.name), renamed(direct.out, "in.tga", input.name));
                EXPECT_EQ(renamed(outcome.err, input.name, input.name), renamed(direct.err, "in.tga", input.name));
            }
        }
    }
}

#if TEXTUREN_STRACE
// Under strace: each command opens its input once, whatever it writes.
TEST_F(Replace, EveryCommandOpensItsInputOnce) {
    make("in.tga", f_file(3, false, false));
    make("other.tga", Bytes(10, 1));
    ASSERT_EQ(mkdir((dir + "/to").c_str(), 0755), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"info", "in.tga"},
        {"info", "--short", "in.tga"},
        {"copy", "in.tga", "out.tga"},
        {"grey", "in.tga", WRITES_PNG ? "out.png" : "out.tga"},
        {"convert", "--rle", "in.tga", "other.tga"},
        {"convert", "--flip", "in.tga", "in.tga"},
        {"reflect", "--size", "64", "in.tga", "out.tga"},
        {"copy", "in.tga", "--to", "to"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(joined(command));
        // The leak checker of a sanitizer build cannot run under strace (ptrace).
        const Outcome traced = run("/bin/sh",
                                   {"-c",
                                    "ASAN_OPTIONS=detect_leaks=0 exec strace -f -qq -e trace=open,openat -o "
                                    "strace.log " +
                                        std::string(TGATOOL_PATH) + " " + joined(command)},
                                   dir, dir);
        ASSERT_EQ(traced.exit_status, 0) << traced.err;
        std::istringstream lines(text_of(dir + "/strace.log"));
        int opens = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"in.tga\", O_RDONLY") != std::string::npos) ++opens;
        EXPECT_EQ(opens, 1) << text_of(dir + "/strace.log");
    }
}
#endif

}  // namespace
