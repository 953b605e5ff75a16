// A batch's progress line: its words, and that it shows on a terminal only.

#include "progress.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

struct LineCase {
    Progress progress;
    const char* line;
};

TEST(ProgressLine, SaysFilesBytesRateAndTimeLeft) {
    const LineCase cases[] = {
        // Nothing done yet: no rate to tell.
        {{0, 4, 0, 2800000, 0.0}, "0/4 files, 0.0 of 2.8 MB"},
        {{1, 4, 0, 2800000, 0.5}, "1/4 files, 0.0 of 2.8 MB"},
        // Too short a time for a rate: a small batch done in its first moments.
        {{3, 4, 300000, 400000, 0.002}, "3/4 files, 300.0 of 400.0 kB"},
        {{3, 4, 300000, 400000, 0.9}, "3/4 files, 300.0 of 400.0 kB"},
        {{2, 4, 1400000, 2800000, 2.0}, "2/4 files, 1.4 of 2.8 MB, 700.0 kB/s, 0:02 left"},
        {{1, 3, 500, 1500, 1.0}, "1/3 files, 0.5 of 1.5 kB, 0.5 kB/s, 0:02 left"},
        // The rate in a unit of its own; minutes and hours.
        {{10, 1000, 1000000000, 4000000000, 1200.0}, "10/1000 files, 1.0 of 4.0 GB, 833.3 kB/s, 1:00:00 left"},
        {{250, 1000, 65536000, 262144000, 25.0}, "250/1000 files, 65.5 of 262.1 MB, 2.6 MB/s, 1:15 left"},
        {{1000, 1000, 262144000, 262144000, 5.0}, "1000/1000 files, 262.1 of 262.1 MB, 52.4 MB/s, 0:00 left"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(progress_line(c.progress), c.line);
}

TEST_F(Tgatool, TheProgressLineShowsOnATerminalOnly) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "util-linux's script, which gives a terminal, is missing";
    make("a.tga", f_file(3, false, false));
    make("b.tga", f_rle_file());
    // script gives the tool a terminal as stderr: the line is drawn, then wiped for
    // the summary.
    const Outcome terminal = tool_on_terminal(std::string(TGATOOL_PATH) + " convert --rle --in-place a.tga b.tga");
    EXPECT_EQ(terminal.exit_status, 0);
    // The first line is drawn as the threads begin: none, one or both files done.
    EXPECT_EQ(terminal.out.rfind("\r", 0), 0u) << terminal.out;
    EXPECT_EQ(terminal.out.find("/2 files, "), 2u) << terminal.out;
    const std::string end = "\r\033[Ktgatool: 2 files converted\r\n";
    ASSERT_GE(terminal.out.size(), end.size());
    EXPECT_EQ(terminal.out.substr(terminal.out.size() - end.size()), end) << terminal.out;
    // Not on a terminal: the summary alone.
    EXPECT_EQ(tool({"convert", "--rle", "--in-place", "a.tga", "b.tga"}).err, "tgatool: 2 files converted\n");
}

}  // namespace
