// tga_bench: the image module against what the machine allows and against stb, in
// one run.
//
// Makes its pictures (bench_pictures.cpp), gathers the rows of every operation
// (bench_read.cpp, bench_decode.cpp, bench_write.cpp, bench_grey.cpp) and times
// each picture and operation the rows name once per round, small pictures several
// times, so that a slow spell of the machine touches all of them alike. Then it
// prints the median of each, the ratios the rows hold to their goals, and the
// ratios they only report.
//
//     tga_bench [--rounds N] [--only TEXT[,TEXT...]]
//
// --only keeps the timings whose "picture: operation" ("8192x8192 24-bit:
// tga_load") contains one of the pieces of text.

#include "tga_bench.h"
#include "bench_report.h"

#include <stb/stb_image_write.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int COLD_PAUSE_SECONDS = 3;

// What is timed: an operation or yardstick on one picture.
struct Timing {
    const Picture* picture;
    const Measure* measure;
};

// The timings with their cases, side by side.
struct Timings {
    std::vector<Timing> timings;
    std::vector<BenchCase> cases;
};

// Small pictures take a few dozen microseconds: many samples per round.
int runs_per_round(const Picture& p) { return p.pixel_bytes >= (1 << 20) ? 1 : p.pixel_bytes >= (64 << 10) ? 64 : 256; }

double units(const Picture& p, Per rate) {
    switch (rate) {
        case Per::pixel_byte: return static_cast<double>(p.pixel_bytes);
        case Per::file_byte: return static_cast<double>(p.file_size);
        case Per::pixel: return static_cast<double>(p.width) * p.height;
    }
    return 0;
}

const Picture* yardstick_picture(const Row& row) { return row.yardstick_picture ? row.yardstick_picture : row.picture; }

// Whether `name` contains one of the comma-separated pieces of `pieces`.
bool matches_any(const std::string& name, const std::string& pieces) {
    for (std::size_t start = 0; start <= pieces.size();) {
        const std::size_t comma = std::min(pieces.find(',', start), pieces.size());
        const std::string piece = pieces.substr(start, comma - start);
        if (!piece.empty() && name.find(piece) != std::string::npos) return true;
        start = comma + 1;
    }
    return false;
}

// Adds the picture's measure unless it is there already or `only` leaves it out.
void add_timing(Timings& t, const Picture* p, const Measure* m, const std::string& only) {
    if (!m) return;
    for (const Timing& timing : t.timings) {
        if (timing.picture == p && timing.measure == m) return;
    }
    std::string key = p->label;
    key += ": ";
    key += m->name;
    if (!only.empty() && !matches_any(key, only)) return;
    t.timings.push_back({p, m});
    const char* unit = m->rate == Per::pixel ? "Gpixel/s" : "GB/s";
    t.cases.push_back(
        BenchCase{p->label, m->name, units(*p, m->rate), unit, runs_per_round(*p), [p, m] { return m->once(*p); }, {}});
}

// Every timing the rows name, once, by picture in the report's order and then in
// the rows' order.
Timings timings_of(const std::vector<Row>& rows, const Pictures& pictures, const std::string& only) {
    Timings out;
    for (const Picture* picture : all_pictures(pictures)) {
        for (const Row& row : rows) {
            if (row.picture == picture) add_timing(out, picture, row.operation, only);
            if (yardstick_picture(row) == picture) add_timing(out, picture, row.yardstick, only);
        }
    }
    return out;
}

// The case of the picture's measure, or null when this run leaves it out.
const BenchCase* case_of(const Timings& t, const Picture* picture, const Measure* measure) {
    for (std::size_t i = 0; i < t.timings.size(); ++i) {
        if (t.timings[i].picture == picture && t.timings[i].measure == measure) return &t.cases[i];
    }
    return nullptr;
}

int print_ratios(const std::vector<Row>& rows, const Timings& t) {
    std::vector<BenchRatio> goals, notes;
    for (const Row& row : rows) {
        if (!row.yardstick) continue;
        const BenchCase* operation = case_of(t, row.picture, row.operation);
        const BenchCase* yardstick = case_of(t, yardstick_picture(row), row.yardstick);
        const double limit = row.goal.limit;
        (limit > 0 ? goals : notes)
            .push_back(row.goal.speed_up ? BenchRatio{yardstick, operation, limit, false}
                                         : BenchRatio{operation, yardstick, limit, true});
    }
    return bench_print_ratios(goals, notes);
}

struct ColdRun {
    const Row* row;
    double seconds;
};

// Each after a pause, so that nothing the rounds left behind is recycled.
std::vector<ColdRun> run_cold(const std::vector<Row>& rows, const Timings& t) {
    std::vector<ColdRun> runs;
    for (const Row& row : rows) {
        const BenchCase* c = case_of(t, row.picture, row.operation);
        if (!c) continue;
        sleep(static_cast<unsigned>(COLD_PAUSE_SECONDS));
        runs.push_back({&row, c->run()});
    }
    return runs;
}

void print_cold(const std::vector<ColdRun>& runs) {
    if (runs.empty()) return;
    std::printf("\n%s, cold start: one run each after %d s idle\n", runs[0].row->picture->label.c_str(),
                COLD_PAUSE_SECONDS);
    for (const ColdRun& run : runs) {
        std::printf("  %-46s %10.3f ms", run.row->operation->name, run.seconds * 1e3);
        for (const ColdRun& yardstick : runs) {
            if (yardstick.row->operation == run.row->yardstick &&
                yardstick.row->picture == yardstick_picture(*run.row)) {
                std::printf("  (%.2f x %s)", run.seconds / yardstick.seconds, yardstick.row->operation->name);
            }
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: tga_bench [--rounds N] [--only TEXT]\n");
            return 2;
        }
    }
    if (rounds < 1) rounds = 1;
    stbi_write_tga_with_rle = 0;

    Pictures pictures = make_pictures();
    std::vector<Row> rows;
    for (auto* table : {read_rows, decode_rows, write_rows, grey_rows}) {
        const std::vector<Row> more = table(pictures);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    const std::vector<Row> cold_rows = cold_start_rows(pictures);
    Timings timings = timings_of(rows, pictures, only);

    std::printf("tga_bench: %d rounds after one to warm up, files in %s\n", rounds, pictures.dir.c_str());
    bench_print_machine();
    std::fflush(stdout);
    bench_run(timings.cases, rounds);
    const std::vector<ColdRun> cold = run_cold(cold_rows, timings);

    print_encoded_sizes(pictures);
    remove_pictures(pictures);

    bench_print_medians(timings.cases);
    print_cold(cold);
    print_ratios(rows, timings);
    return 0;
}
