// tgatool stopped at random moments, as a user stops it (^C, kill, a closed
// terminal, kill -9): during a large conversion and a batch, every output is
// afterwards the file that was there or the whole new one (none where there was
// none), never a part; after SIGINT, SIGTERM and SIGHUP no new file is left, and
// tgatool ends by the signal; SIGKILL may leave one, named for what it is.

#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};

// A picture that takes a while to decode and run-length encode: runs of several
// lengths, broken by noise, so that both kinds of packet are written.
Bytes large_picture(int width, int height, std::uint32_t seed) {
    Bytes pixels(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < pixels.size();) {
        state = state * 1664525u + 1013904223u;
        const std::size_t run = 1 + (state >> 28);
        const auto value = static_cast<std::uint8_t>(state >> 20);
        for (std::size_t k = 0; k < 3 * run && i < pixels.size(); ++k, ++i) pixels[i] = value;
    }
    return tga_bytes(header(2, width, height, 24), pixels);
}

// `program` started with `arguments` in `dir` (stdin, stdout and stderr on
// /dev/null, every signal at its default action, as a shell's foreground command
// has them).
pid_t start_program(const std::string& dir, const char* program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const int stop : SIGNALS) signal(stop, SIG_DFL);
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        execv(program, argv.data());
        _exit(127);
    }
    return pid;
}

// tgatool started so.
pid_t start(const std::string& dir, const std::vector<std::string>& arguments) {
    return start_program(dir, TGATOOL_PATH, arguments);
}

int wait_for(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? status : -1;
}

// The names under `dir` that tgatool's new files take.
std::vector<std::string> temporaries_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name.find("tgatool-") != std::string::npos) names.push_back(entry.path());
    }
    return names;
}

class Stop : public Tgatool {
protected:
    std::mt19937 random{std::random_device{}()};

    void TearDown() override { std::filesystem::remove_all(dir); }  // large files

    // Runs `arguments` to its end once and returns how long it took.
    double seconds_of(const std::vector<std::string>& arguments) {
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(wait_for(start(dir, arguments)), 0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }

    // Starts `arguments`, sends `signal_number` after a random moment of the
    // `seconds` a whole run takes (and a little beyond, for the end), and says
    // whether the tool ended by it or, when it came too late, finished.
    void stop_at_random(const std::vector<std::string>& arguments, double seconds, int signal_number) {
        const pid_t pid = start(dir, arguments);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::uniform_real_distribution<double>(0, 1.1 * seconds)(random)));
        kill(pid, signal_number);
        const int status = wait_for(pid);
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal_number) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "status " << status;
    }

    // After a stop by `signal_number`: no new file is left, unless SIGKILL left
    // one, which is then named NAME.tgatool-XXXXXX.partial beside NAME (and is
    // removed for the next run).
    void expect_no_temporary(int signal_number) {
        for (const std::string& path : temporaries_in(dir)) {
            if (signal_number != SIGKILL) {
                ADD_FAILURE() << path << " is left after signal " << signal_number;
            } else {
                const std::string name = std::filesystem::path(path).filename();
                EXPECT_EQ(name.rfind(".partial"), name.size() - 8) << name;
                EXPECT_NE(name.find(".tga.tgatool-"), std::string::npos) << name;
                EXPECT_NE(name[0], '.') << name;
            }
            std::remove(path.c_str());
        }
    }
};

// convert --rle of a large picture into a new file and over an old one, stopped
// by each signal at random moments.
TEST_F(Stop, ALargeConversionLeavesTheOldFileOrTheWholeNewOne) {
    make("in.tga", large_picture(4000, 3000, 1));
    const Bytes old = f_file(3, false, false);
    const std::vector<std::string> arguments = {"convert", "--rle", "in.tga", "out.tga"};
    const double seconds = seconds_of(arguments);
    const Bytes whole = read_file(dir + "/out.tga");
    ASSERT_GT(whole.size(), 1000000u);
    for (const int signal_number : SIGNALS) {
        for (int run = 0; run < 10; ++run) {
            const bool over_old = run % 2 == 1;
            SCOPED_TRACE("signal " + std::to_string(signal_number) + (over_old ? ", over a file" : ", a new file"));
            std::remove((dir + "/out.tga").c_str());
            if (over_old) make("out.tga", old);
            stop_at_random(arguments, seconds, signal_number);
            if (exists(dir + "/out.tga")) {
                const Bytes now = read_file(dir + "/out.tga");
                EXPECT_TRUE(now == whole || (over_old && now == old)) << now.size() << " bytes";
            } else {
                EXPECT_FALSE(over_old) << "the old file is gone";
            }
            expect_no_temporary(signal_number);
        }
    }
}

// A batch on several threads, into a directory and in place, stopped by each
// signal at random moments: each file is as it was or wholly converted.
TEST_F(Stop, ABatchLeavesEachFileOldOrWholeNew) {
    std::vector<std::string> names;
    std::vector<Bytes> originals;
    for (int i = 0; i < 12; ++i) {
        names.push_back("p" + std::to_string(i) + ".tga");
        originals.push_back(large_picture(700 + 10 * i, 500, static_cast<std::uint32_t>(i)));
    }
    ASSERT_EQ(mkdir((dir + "/to").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/in").c_str(), 0755), 0);
    const auto write_originals = [&] {
        for (std::size_t i = 0; i < names.size(); ++i) make("in/" + names[i], originals[i]);
    };
    write_originals();
    std::vector<std::string> to = {"convert", "--rle", "-j", "3", "--to", "to"},
                             in_place = {"convert", "--rle", "-j", "3", "--in-place"};
    for (const std::string& name : names) {
        to.push_back("in/" + name);
        in_place.push_back("in/" + name);
    }
    const double seconds = seconds_of(to);
    std::vector<Bytes> converted;
    for (const std::string& name : names) converted.push_back(read_file(dir + "/to/" + name));
    for (const int signal_number : SIGNALS) {
        for (int run = 0; run < 6; ++run) {
            const bool into_directory = run % 2 == 0;
            SCOPED_TRACE("signal " + std::to_string(signal_number) + (into_directory ? ", --to" : ", --in-place"));
            std::filesystem::remove_all(dir + "/to");
            ASSERT_EQ(mkdir((dir + "/to").c_str(), 0755), 0);
            write_originals();
            stop_at_random(into_directory ? to : in_place, seconds, signal_number);
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string out = dir + (into_directory ? "/to/" : "/in/") + names[i];
                if (into_directory && !exists(out)) continue;
                const Bytes now = read_file(out);
                EXPECT_TRUE(now == converted[i] || (!into_directory && now == originals[i]))
                    << names[i] << ": " << now.size() << " bytes";
                if (into_directory) {
                    EXPECT_EQ(read_file(dir + "/in/" + names[i]), originals[i]);
                }
            }
            expect_no_temporary(signal_number);
        }
    }
}

#if TEXTUREN_STRACE
// A signal while the workers of an in-place batch have made their new files and
// not yet opened them to write, with the handler slow to end tgatool: strace
// holds each worker a while in that gap (at the owner's fchown) and the handler
// at each of its removals. A writer that opens a new file after the handler
// removed it must not make it anew: afterwards nothing is left beside the
// files, each as it was or wholly converted.
TEST_F(Stop, AWriterThatOpensItsFileAfterTheSignalMakesNoNewOne) {
    ASSERT_EQ(mkdir((dir + "/in").c_str(), 0755), 0);
    // The leak checker of a sanitizer build cannot run under strace (ptrace).
    const std::string strace =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=unlink,fchown "
        "-e inject=unlink:delay_exit=200000 -e inject=fchown:delay_enter=200000 ";
    std::vector<std::string> arguments;
    for (std::size_t at = 0, space; (space = strace.find(' ', at)) != std::string::npos; at = space + 1)
        arguments.push_back(strace.substr(at, space - at));
    for (const char* word : {TGATOOL_PATH, "convert", "--rle", "-j", "4", "--in-place"}) arguments.push_back(word);
    std::vector<Bytes> originals;
    for (int i = 0; i < 8; ++i) {
        originals.push_back(large_picture(300, 200, static_cast<std::uint32_t>(i)));
        make("in/p" + std::to_string(i) + ".tga", originals.back());
        arguments.push_back("in/p" + std::to_string(i) + ".tga");
    }
    std::vector<std::string> to = {"convert", "--rle", "--to", "whole"};
    to.insert(to.end(), arguments.end() - 8, arguments.end());
    ASSERT_EQ(mkdir((dir + "/whole").c_str(), 0755), 0);
    ASSERT_EQ(wait_for(start(dir, to)), 0);
    const pid_t tracer = start_program(dir, "/usr/bin/env", arguments);
    ASSERT_GT(tracer, 0);
    // tgatool, once the tracer has started it (strace starts a child of its own
    // first, to learn what the kernel offers), and the moment its first new file
    // is there.
    const std::string children = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
    const std::filesystem::path program = std::filesystem::canonical(TGATOOL_PATH);
    pid_t tool = 0;
    int status = 0;
    bool signalled = false;
    while (waitpid(tracer, &status, WNOHANG) == 0) {
        if (tool == 0) {
            std::ifstream listed(children);  // a file of /proc, whose size says nothing
            for (pid_t child = 0; listed >> child;) {
                std::error_code error;
                if (std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error) == program)
                    tool = child;
            }
        } else if (!temporaries_in(dir + "/in").empty()) {
            signalled = kill(tool, SIGTERM) == 0;
            status = wait_for(tracer);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // strace ends as its tracee did; one not signalled in time (a machine under
    // load) has finished, and its files are checked all the same.
    EXPECT_TRUE(signalled ? WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM
                          : WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i) + ".tga";
        const Bytes now = read_file(dir + "/in/" + name);
        EXPECT_TRUE(now == originals[static_cast<std::size_t>(i)] || now == read_file(dir + "/whole/" + name)) << name;
    }
    expect_no_temporary(SIGTERM);
}
#endif

// A signal that is ignored stays ignored (nohup's SIGHUP): the conversion ends
// as if none had come, and leaves nothing beside its output.
TEST_F(Stop, AnIgnoredSignalStaysIgnored) {
    make("in.tga", large_picture(1200, 1000, 3));
    const double seconds = seconds_of({"convert", "--rle", "in.tga", "whole.tga"});
    const Outcome outcome =
        run("/bin/sh",
            {"-c", "trap '' HUP; " + std::string(TGATOOL_PATH) + " convert --rle in.tga out.tga & sleep " +
                       std::to_string(seconds / 3) + "; kill -HUP $!; wait $!"},
            dir, dir);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(read_file(dir + "/out.tga"), read_file(dir + "/whole.tga"));
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

}  // namespace
