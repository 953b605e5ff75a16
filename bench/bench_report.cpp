// The benchmark's harness and its report.

#include "bench_report.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

double bench_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void bench_run(std::vector<BenchCase>& cases, int rounds) {
    // Each round in an order of its own: what one case leaves behind (memory just
    // freed, a file just written) can slow the case after it, and in a fixed order
    // that would always be the same case.
    std::vector<std::size_t> order(cases.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 shuffle_source(20261222);
    for (int round = 0; round <= rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffle_source);
        for (std::size_t index : order) {
            BenchCase& c = cases[index];
            for (int i = 0; i < c.repeat; ++i) {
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
    std::vector<double> sorted = c.seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    if (n == 0) return 0;
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

namespace {

std::string first_line_with(const char* path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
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

const BenchCase* bench_find(const std::vector<BenchCase>& cases, const std::string& group, const std::string& name) {
    for (const BenchCase& c : cases) {
        if (c.group == group && c.name == name) return &c;
    }
    return nullptr;
}

void bench_print_machine(bool avx2) {
    std::printf("machine: %s, %ld cores; transparent huge pages: %s; AVX2 forms: %s\n",
                first_line_with("/proc/cpuinfo", "model name").c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                file_text("/sys/kernel/mm/transparent_hugepage/enabled").c_str(), avx2 ? "used" : "not available");
}

void bench_print_medians(const std::vector<BenchCase>& cases) {
    std::string group;
    for (const BenchCase& c : cases) {
        if (c.group != group) {
            group = c.group;
            std::printf("\n%s\n", group.c_str());
        }
        const double median = bench_median(c);
        std::printf("  %-46s %10.3f ms", c.name.c_str(), median * 1e3);
        if (c.units > 0 && median > 0) std::printf(" %8.2f %s", c.units / median / 1e9, c.unit);
        std::printf("\n");
    }
}

int bench_print_ratios(const std::vector<BenchCase>& cases, const std::vector<BenchGoal>& goals,
                       const std::vector<BenchGoal>& notes) {
    int missed = 0, unmeasured = 0;
    auto print = [&](const BenchGoal& g) {
        const BenchCase* numerator = bench_find(cases, g.group, g.numerator);
        const bool elsewhere = !g.denominator_group.empty();
        const BenchCase* denominator = bench_find(cases, elsewhere ? g.denominator_group : g.group, g.denominator);
        if (!numerator || !denominator) {
            if (g.limit > 0) ++unmeasured;
            return;
        }
        const double ratio = bench_median(*numerator) / bench_median(*denominator);
        const std::string below = elsewhere ? g.denominator + " of " + g.denominator_group : g.denominator;
        std::printf("  %-17s %-31s / %-38s %5.2f", g.group.c_str(), g.numerator.c_str(), below.c_str(), ratio);
        if (g.limit > 0) {
            const bool holds = g.at_most ? ratio <= g.limit : ratio >= g.limit;
            if (!holds) ++missed;
            std::printf("  goal %s %.2f: %s", g.at_most ? "<=" : ">=", g.limit, holds ? "holds" : "MISSED");
        }
        std::printf("\n");
    };
    std::printf("\ngoals, as ratios of medians\n");
    for (const BenchGoal& g : goals) print(g);
    if (!notes.empty()) {
        std::printf("\nfurther ratios\n");
        for (const BenchGoal& g : notes) print(g);
    }
    const int measured = static_cast<int>(goals.size()) - unmeasured;
    std::printf("\n%d of %d goals hold", measured - missed, measured);
    if (unmeasured > 0) std::printf(" (%d not measured in this run)", unmeasured);
    std::printf("\n");
    return missed;
}
