// The benchmarks' harness: cases run round-robin, medians, and ratios held
// against goals; and what every benchmark program needs around them (its
// directory, its rounds, its failures, the photo-like picture).

#ifndef TEXTUREN_BENCH_BENCH_REPORT_H
#define TEXTUREN_BENCH_BENCH_REPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One measured operation. `run` does it once and returns the seconds it took,
// leaving out whatever set-up and clean-up it does around the timed part.
struct BenchCase {
    std::string group;            // what it works on: "8192x8192 24-bit"
    std::string name;             // what it does: "tga_load"
    double units;                 // bytes or pixels per run, for the rate; 0 for none
    const char* unit;             // the rate's unit: "GB/s", "Gpixel/s"
    int repeat;                   // runs per round
    std::function<double()> run;  // or null when the caller fills `seconds` itself
    std::vector<double> seconds;
};

// A ratio of two medians, numerator / denominator, held to `limit` (at most or at
// least); a limit of 0 only reports the ratio. A null case: not measured in this
// run.
struct BenchRatio {
    const BenchCase* numerator;
    const BenchCase* denominator;
    double limit;
    bool at_most;
};

// Seconds on a monotonic clock.
double bench_now();

// Prints "PROGRAM: what: detail" on stderr and ends the benchmark with status 1.
[[noreturn]] void bench_fail(const char* what, const std::string& detail);

// A new directory for a benchmark's files, named "texturen-`name`-XXXXXX": on
// tmpfs (/dev/shm) where it can be written, so that the disk is not timed, else
// under $TMPDIR or /tmp; fails the benchmark when it cannot be made.
std::string bench_make_dir(const char* name);

// The rounds that a command line of "--rounds N" alone asks for, `rounds` when it
// does not say, at least 1; -1 after saying how the command goes, for any other
// argument.
int bench_rounds(int argc, char** argv, int rounds);

// `count` pixels of 24-bit colour like a photo, in stretches of 64 to 1087 pixels
// that take turns being one colour and noise: half long runs and half literal
// packets when run-length encoded. The same pixels in every run.
void bench_fill_photo(std::uint8_t* rgb, std::size_t count);

// One round to warm up (page cache, allocator, lazy set-up), then `rounds` rounds
// in which every case runs `repeat` times in turn, the cases shuffled anew each
// round (the same shuffles in every run).
void bench_run(std::vector<BenchCase>& cases, int rounds);

// The processor, its cores, the huge-page setting, and whether the module's AVX2
// forms run: they do where the processor has AVX2 and FMA.
void bench_print_machine();
void bench_print_medians(const std::vector<BenchCase>& cases);
double bench_median(const BenchCase& c);

// Prints the goals with "holds" or "MISSED", then the notes; returns the number
// of goals missed.
int bench_print_ratios(const std::vector<BenchRatio>& goals, const std::vector<BenchRatio>& notes);

#endif
