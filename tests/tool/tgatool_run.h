// Runs tgatool as a user runs it, for the tool tests: a real process in a
// scratch directory, its stdout, stderr and exit status, and `info --json`'s
// output through Python's parser.

#ifndef TEXTUREN_TESTS_TGATOOL_RUN_H
#define TEXTUREN_TESTS_TGATOOL_RUN_H

#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <vector>

struct Outcome {
    int exit_status;  // -1 when the process did not exit by itself
    std::string out, err;
};

inline std::string text_of(const std::string& path) {
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

inline bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs `program` with `arguments` in the directory `cwd`, stdin from /dev/null,
// stdout and stderr caught in files under `scratch`.
inline Outcome run(const std::string& program, const std::vector<std::string>& arguments, const std::string& cwd,
                   const std::string& scratch) {
    const std::string out_path = scratch + "/.stdout", err_path = scratch + "/.stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(cwd.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return {-1, "", "could not run " + program};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(out_path), text_of(err_path)};
}

// Reads `info --json`'s output (sys.argv[1]) as `objects`: one object for one
// file, an array of them for several (sys.argv[2] files). json.load refuses
// anything that is not exactly one JSON value.
constexpr const char* JSON_OBJECTS = R"(
import json, sys
files = int(sys.argv[2])
document = json.load(open(sys.argv[1], encoding='utf-8'))
objects = document if files > 1 else [document]
assert isinstance(document, list) == (files > 1) and len(objects) == files, document
)";

// Runs `program` as run does, but with `input` on a pipe as its stdin; its
// stdout is caught byte for byte.
inline Outcome run_piped(const std::string& program, const std::vector<std::string>& arguments, const std::string& cwd,
                         const std::string& scratch, const std::string& input) {
    const std::string out_path = scratch + "/.stdout", err_path = scratch + "/.stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {-1, "", "no pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(pipe_ends[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(cwd.c_str()) != 0)
            _exit(127);
        close(pipe_ends[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipe_ends[0]);
    // stdout and stderr go to files, so the child never waits on us while we feed it;
    // a child that stops reading early (or never starts) ends the feeding with EPIPE,
    // not with the signal that would end the test itself.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::size_t done = 0;
    while (pid > 0 && done < input.size()) {
        const ssize_t n = write(pipe_ends[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(pipe_ends[1]);
    sigaction(SIGPIPE, &before, nullptr);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return {-1, "", "could not run " + program};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(out_path), text_of(err_path)};
}

// Prints one line per JSON object: the fields that matter, in a fixed order, the
// file's directory left out of the remedy.
constexpr const char* JSON_SUMMARY = R"(
import os
keys = ['file', 'status', 'status_name', 'status_text', 'viewer_accepts', 'reason', 'image_type',
        'bits_per_pixel', 'width', 'height', 'bytes_per_pixel', 'row_order', 'colour_map_type',
        'colour_map_length', 'colour_map_entry_bits', 'colour_map_first', 'origin', 'alpha_bits',
        'attributes_type', 'id', 'id_length', 'extension_area', 'decode_status', 'remedy', 'format']
for o in objects:
    assert sorted(o) == sorted(keys), sorted(o)
    remedy = o['remedy'] and o['remedy'].replace(os.path.dirname(o['file']) + '/', '')
    print(os.path.basename(o['file']), o['status'], o['status_name'], o['viewer_accepts'],
          o['image_type'], o['bits_per_pixel'], o['width'], o['height'], o['bytes_per_pixel'],
          o['row_order'], '|', o['reason'], '|', o['status_text'], '|', remedy)
)";

// Every tool test: a scratch directory of its own, where the tool runs.
class Tgatool : public ::testing::Test {
protected:
    std::string dir = scratch_dir();

    std::string make(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        write_file(path, bytes);
        return path;
    }

    Outcome tool(const std::vector<std::string>& arguments) { return run(TGATOOL_PATH, arguments, dir, dir); }

    // The shell command `line` run by util-linux's script on a terminal of its own
    // (stdin, stdout and stderr), whose output comes back in `out`.
    Outcome tool_on_terminal(const std::string& line) {
        return run("/usr/bin/script", {"-qec", line, "/dev/null"}, dir, dir);
    }

    // The tool with `input` on a pipe as its stdin.
    Outcome piped(const std::vector<std::string>& arguments, const Bytes& input) {
        return run_piped(TGATOOL_PATH, arguments, dir, dir, std::string(input.begin(), input.end()));
    }

    // Runs `info --json` on `files` and returns the `script`'s summary of its
    // objects (JSON_SUMMARY by default) and, in `err`, what it said on stderr.
    std::string json_summary(const std::vector<std::string>& files, int* exit_status, std::string* err,
                             const char* script = JSON_SUMMARY) {
        std::vector<std::string> arguments = {"info", "--json"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const Outcome info = tool(arguments);
        *exit_status = info.exit_status;
        *err = info.err;
        const std::string json_path = make("info.json", Bytes(info.out.begin(), info.out.end()));
        const Outcome python =
            run("/usr/bin/python3", {"-c", std::string(JSON_OBJECTS) + script, json_path, std::to_string(files.size())},
                dir, dir);
        EXPECT_EQ(python.exit_status, 0) << python.err;
        return python.out;
    }

    void convert(const std::vector<std::string>& arguments) {
        const Outcome magick = run("/usr/bin/convert", arguments, dir, dir);
        ASSERT_EQ(magick.exit_status, 0) << magick.err;
    }
};

#endif
