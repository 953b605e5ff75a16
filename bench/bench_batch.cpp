// batch_bench: tgatool convert --rle over a folder of a thousand 256 x 256 files,
// with every core against -j 1, in one run.
//
// Each file is decoded, run-length encoded and written on its own, so the files
// of a batch are independent work: with every core the batch should be at least
// half the cores times faster than one file at a time. What stays serial is the
// tool's start, its look at every file's size and the directory's own locks.
// stderr is not a terminal here, so no progress line is drawn.
//
//     batch_bench [--rounds N]

#include "bench_report.h"
#include "texturen/tga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int FILES = 1000;
constexpr int SIDE = 256;

// A texture as a folder holds them: flat areas, which run-length encoding packs,
// beside detail, which it stores raw; a little different in every file.
void write_picture(const std::string& path, int seed) {
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(std::size_t{SIDE} * SIDE * 3));
    if (!pixels) bench_fail("cannot allocate", path);
    std::uint8_t* out = pixels;
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const bool flat = ((x / 32 + y / 32 + seed) & 1) != 0;
            *out++ = flat ? static_cast<std::uint8_t>(seed) : static_cast<std::uint8_t>(noise >> 24);
            *out++ = flat ? 90 : static_cast<std::uint8_t>(noise >> 16);
            *out++ = static_cast<std::uint8_t>(y);
        }
    }
    if (tga_write(path.c_str(), SIDE, SIDE, 24, pixels) != TGA_OK) bench_fail("cannot write", path);
}

// Runs tgatool in `dir` with `arguments`, its output thrown away; the seconds it took.
double run_tool(const std::string& dir, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TGATOOL_PATH));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const double start = bench_now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        execv(TGATOOL_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        bench_fail("tgatool convert --rle failed in", dir);
    }
    return bench_now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench_rounds(argc, argv, 5);
    if (rounds < 0) return 2;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    const std::string dir = bench_make_dir("batch-bench");
    if (mkdir((dir + "/in").c_str(), 0755) != 0 || mkdir((dir + "/out").c_str(), 0755) != 0)
        bench_fail("cannot make in/ and out/ in", dir);
    std::vector<std::string> names;
    for (int i = 0; i < FILES; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "in/t%04d.tga", i);
        names.emplace_back(name);
        write_picture(dir + "/" + names.back(), i);
    }
    const auto command = [&](const std::string& jobs) {
        std::vector<std::string> arguments = {"convert", "--rle", "-j", jobs, "--to", "out"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        return arguments;
    };
    const std::vector<std::string> every_core = command(std::to_string(cores)), one = command("1");

    const std::string group = "1000 files 256x256 24-bit";
    const double bytes = double{FILES} * (18 + SIDE * SIDE * 3);
    std::vector<BenchCase> cases = {
        {group,
         "tgatool convert --rle --to, every core",
         bytes,
         "GB/s",
         1,
         [&] { return run_tool(dir, every_core); },
         {}},
        {group, "tgatool convert --rle --to, -j 1", bytes, "GB/s", 1, [&] { return run_tool(dir, one); }, {}},
    };

    std::printf("batch_bench: %d rounds after one to warm up, %u cores, files in %s\n", rounds, cores, dir.c_str());
    std::fflush(stdout);
    bench_run(cases, rounds);
    for (const std::string& name : names) {
        unlink((dir + "/" + name).c_str());
        unlink((dir + "/out/" + name.substr(3)).c_str());
    }
    rmdir((dir + "/in").c_str());
    rmdir((dir + "/out").c_str());
    rmdir(dir.c_str());

    bench_print_medians(cases);
    // -j 1's time over every core's: how many times faster the batch is.
    const std::vector<BenchRatio> goals = {{&cases[1], &cases[0], 0.5 * cores, false}};
    bench_print_ratios(goals, {});
    return 0;
}
