// The benchmark's harness and its report.

#include "bench_report.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Times benchmark cases in shuffled rounds and reduces each case's samples to a median, from which
// the printed tables and ratios are worked out. The samples live in the caller's BenchCase
// objects: bench_run appends to them, or the caller fills them itself, and the print functions
// only read them, so measuring has to come first. Ratios point at cases rather than copying them,
// so the vector must not be resized between building the ratios and printing them. A failure in
// set-up ends the process through bench_fail, while a bad command line comes back to the caller as
// -1.
double bench_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::string bench_make_dir(const char* name) {
    const char* tmpdir = std::getenv("TMPDIR");
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmpdir ? tmpdir : "/tmp";
    std::string pattern = std::string(base) + "/texturen-" + name + "-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable, null-terminated
    // array.
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    if (!mkdtemp(made.data())) bench_fail("cannot make a directory for", "the benchmark's files");
    return std::string(made.data());
}

void bench_fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, detail.c_str());
    std::exit(1);
}

int bench_rounds(int argc, char** argv, int rounds) {
    for (int i = 1; i < argc; ++i) {
        // A trailing --rounds without a number fails the second test and ends in the usage
        // message.
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N]\n", program_invocation_short_name);
            return -1;
        }
    }
    // Zero, negative numbers and text that atoi reads as 0 all become one round, which leaves -1
    // free to mean a bad argument.
    return rounds < 1 ? 1 : rounds;
}

void bench_fill_photo(std::uint8_t* rgb, std::size_t count) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    bool solid = true;
    // The inner loop advances i; this header only switches between colour and noise after each
    // stretch.
    for (std::size_t i = 0; i < count; solid = !solid) {
        // The shift keeps the top 10 bits, 0 to 1023, hence 64 to 1087 pixels; the last stretch is
        // cut off at count.
        const std::size_t end = std::min<std::size_t>(count, i + 64 + (next() >> 22));
        const std::uint32_t colour = next();
        for (; i < end; ++i) {
            const std::uint32_t v = solid ? colour : next();
            // The lowest byte is left out because the low bits of such a generator, modulo 2^32,
            // repeat soonest.
            rgb[3 * i] = static_cast<std::uint8_t>(v >> 8);
            rgb[3 * i + 1] = static_cast<std::uint8_t>(v >> 16);
            rgb[3 * i + 2] = static_cast<std::uint8_t>(v >> 24);
        }
    }
}

void bench_run(std::vector<BenchCase>& cases, int rounds) {
    // Each round in an order of its own: what one case leaves behind (memory just
    // freed, a file just written) can slow the case after it, and in a fixed order
    // that would always be the same case.
    std::vector<std::size_t> order(cases.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 shuffle_source(20261222);
    // Round 0 is the warm-up and its times are dropped: 9 rounds with a repeat of 2 make 20 runs
    // and store 18 samples.
    for (int round = 0; round <= rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffle_source);
        for (std::size_t index : order) {
            BenchCase& c = cases[index];
            for (int i = 0; i < c.repeat; ++i) {
                // A case whose run is null must not get here, since calling an empty std::function
                // throws.
                const double seconds = c.run();
                if (round > 0) c.seconds.push_back(seconds);
            }
        }
        if (round > 0) {
            std::fprintf(stderr, "\rround %d of %d", round, rounds);
            std::fflush(stderr);
        }
    }
    std::fprintf(stderr, "\n");
}

double bench_median(const BenchCase& c) {
    // Sorts a copy, so the case keeps its samples in the order they were measured.
    std::vector<double> sorted = c.seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    if (n == 0) return 0;
    // Samples 1, 2, 4 and 9 give (2 + 4) / 2 = 3; an odd count takes the middle one.
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

namespace {

std::string first_line_with(const char* path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The key has to start the line, and the first match wins; an unreadable file falls
        // through to "unknown".
        if (line.compare(0, key.size(), key) == 0) {
            const std::size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

std::string file_text(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line.empty() ? "unknown" : line;
}

}  // namespace

void bench_print_machine() {
    // The kernel lists a feature only when it also saves its registers.
    std::istringstream flags(first_line_with("/proc/cpuinfo", "flags"));
    bool avx2 = false, fma = false, avx512f = false, avx512bw = false, avx512vl = false, avx512vbmi = false;
    // Splitting at white space compares whole words, so one feature's name cannot match inside a
    // longer one.
    for (std::string flag; flags >> flag;) {
        avx2 = avx2 || flag == "avx2";
        fma = fma || flag == "fma";
        avx512f = avx512f || flag == "avx512f";
        avx512bw = avx512bw || flag == "avx512bw";
        avx512vl = avx512vl || flag == "avx512vl";
        avx512vbmi = avx512vbmi || flag == "avx512vbmi";
    }
    const bool vbmi = avx2 && fma && avx512f && avx512bw && avx512vl && avx512vbmi;
    std::printf("machine: %s, %ld cores; transparent huge pages: %s; widest kernels: %s\n",
                first_line_with("/proc/cpuinfo", "model name").c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                file_text("/sys/kernel/mm/transparent_hugepage/enabled").c_str(),
                vbmi          ? "AVX-512 VBMI"
                : avx2 && fma ? "AVX2"
                              : "the plain loops");
}

void bench_print_medians(const std::vector<BenchCase>& cases) {
    std::string group;
    for (const BenchCase& c : cases) {
        // A heading is printed whenever the group changes, so cases of one group should stand next
        // to each other.
        if (c.group != group) {
            group = c.group;
            std::printf("\n%s\n", group.c_str());
        }
        const double median = bench_median(c);
        std::printf("  %-46s %10.3f ms", c.name.c_str(), median * 1e3);
        // The rate is in billions of units per second: 3e9 units in a median of 0.5 s print as
        // 6.00.
        if (c.units > 0 && median > 0) std::printf(" %8.2f %s", c.units / median / 1e9, c.unit);
        std::printf("\n");
    }
}

int bench_print_ratios(const std::vector<BenchRatio>& goals, const std::vector<BenchRatio>& notes) {
    int missed = 0, unmeasured = 0;
    auto print = [&](const BenchRatio& r) {
        if (!r.numerator || !r.denominator) {
            // Only a ratio with a limit counts as unmeasured, because the total below is
            // subtracted from the number of goals. Notes therefore need a limit of 0, and goals
            // one above 0.
            if (r.limit > 0) ++unmeasured;
            return;
        }
        const double ratio = bench_median(*r.numerator) / bench_median(*r.denominator);
        const std::string& group = r.numerator->group;
        const std::string below =
            r.denominator->group == group ? r.denominator->name : r.denominator->name + " of " + r.denominator->group;
        std::printf("  %-17s %-31s / %-38s %5.2f", group.c_str(), r.numerator->name.c_str(), below.c_str(), ratio);
        if (r.limit > 0) {
            // With a limit of 1.5, a ratio of 1.42 holds for at_most and misses otherwise. Two
            // cases without samples give 0 / 0, which fails both comparisons and counts as missed.
            const bool holds = r.at_most ? ratio <= r.limit : ratio >= r.limit;
            if (!holds) ++missed;
            std::printf("  goal %s %.2f: %s", r.at_most ? "<=" : ">=", r.limit, holds ? "holds" : "MISSED");
        }
        std::printf("\n");
    };
    std::printf("\ngoals, as ratios of medians\n");
    for (const BenchRatio& r : goals) print(r);
    if (!notes.empty()) {
        std::printf("\nfurther ratios\n");
        for (const BenchRatio& r : notes) print(r);
    }
    // Of 6 goals with 1 unmeasured and 2 missed, the line reads "3 of 5 goals hold".
    const int measured = static_cast<int>(goals.size()) - unmeasured;
    std::printf("\n%d of %d goals hold", measured - missed, measured);
    if (unmeasured > 0) std::printf(" (%d not measured in this run)", unmeasured);
    std::printf("\n");
    return missed;
}
