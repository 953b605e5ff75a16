// tgatool info as the module's query makes it: each file opened and read once,
// and a pipe of a file's bytes described as the file itself is.

#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int exit_status;
    std::string out, err;
};

std::string text_of(const std::string& path) {
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `command` with sh, stdout and stderr caught in files under `dir`.
Outcome shell(const std::string& command, const std::string& dir) {
    const std::string out = dir + "/.stdout", err = dir + "/.stderr";
    const int status = std::system(("(" + command + ") >" + out + " 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(out), text_of(err)};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// A 32-bit picture whose extension area says its alpha holds nothing, with an
// author and a software ID: the lines a footer adds to info's output.
Bytes with_extension_area() {
    Bytes file = tga_bytes(header(2, 3, 2, 32), Bytes(24, 0x5a));
    const auto offset = static_cast<std::uint32_t>(file.size());
    Bytes area(495, 0);
    area[0] = 0xef;
    area[1] = 0x01;
    area[2] = 'M';
    area[426] = 'x';
    area[494] = 0;
    file.insert(file.end(), area.begin(), area.end());
    put32(file, offset);
    put32(file, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    file.insert(file.end(), signature, signature + sizeof signature);
    return file;
}

class InfoQuery : public ::testing::Test {
protected:
    std::string dir = scratch_dir();
    const std::string tool = TGATOOL_PATH;

    // Files info says different things of: an accepted one with an extension
    // area, a run-length file cut short, one too short for its header.
    std::vector<std::string> files() {
        const std::vector<std::pair<std::string, Bytes>> made = {
            {"area.tga", with_extension_area()},
            {"cut.tga", tga_bytes(header(10, 300, 300, 24), {0x81, 1, 2, 3})},
            {"tiny.tga", {0, 0, 2, 0, 0}},
        };
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : made) {
            write_file(dir + "/" + name, bytes);
            paths.push_back(dir + "/" + name);
        }
        return paths;
    }
};

TEST_F(InfoQuery, APipeIsDescribedAsTheFileOfItsBytes) {
    for (const std::string& path : files()) {
        for (const std::string json : {"", "--json "}) {
            SCOPED_TRACE(path + " " + json);
            const Outcome from_file = shell(tool + " info " + json + path, dir);
            const Outcome from_pipe = shell("cat " + path + " | " + tool + " info " + json + "/dev/stdin", dir);
            EXPECT_EQ(from_pipe.exit_status, from_file.exit_status);
            EXPECT_EQ(from_pipe.out, replaced(from_file.out, path, "/dev/stdin"));
            EXPECT_EQ(from_pipe.err, replaced(from_file.err, path, "/dev/stdin"));
        }
    }
}

#if TEXTUREN_STRACE
TEST_F(InfoQuery, EachFileIsOpenedOnce) {
    const std::vector<std::string> paths = files();
    std::string named;
    for (const std::string& path : paths) named += " " + path;
    for (const std::string json : {"", "--json"}) {
        SCOPED_TRACE(json);
        // The leak checker of a sanitizer build cannot run under strace (ptrace).
        const Outcome traced = shell("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat -o " + dir +
                                         "/strace.log " + tool + " info " + json + named,
                                     dir);
        ASSERT_NE(traced.exit_status, -1);
        const std::string log = text_of(dir + "/strace.log");
        for (const std::string& path : paths) {
            std::istringstream lines(log);
            int opens = 0;
            for (std::string line; std::getline(lines, line);)
                if (line.find("\"" + path + "\"") != std::string::npos) ++opens;
            EXPECT_EQ(opens, 1) << path << "\n" << log;
        }
    }
}
#endif

}  // namespace
