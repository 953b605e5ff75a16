// tga_bench: tga_to_grey, in its AVX2 form where the processor has it and in its
// plain loops, against the formula written the straightforward way. Each is
// timed on a buffer of the module's kind, as after a tga_load, and with its
// release, as tga_free's.

#include "bench_report.h"
#include "testing/switches.h"
#include "tga_bench.h"

#include <cstdint>
#include <vector>

using namespace texturen::detail;

namespace {

double grey_seconds(const Picture& p, bool plain) {
    TgaImage* image = image_of(p);
    pin_kernels(plain ? Kernels::plain : Kernels::vbmi);
    const double start = bench_now();
    tga_to_grey(image);
    const double seconds = bench_now() - start;
    pin_kernels(Kernels::vbmi);
    if (image->bits_per_pixel != 8) bench_fail("tga_to_grey did nothing", p.label);
    tga_free(image);
    return seconds;
}

double grey_module_seconds(const Picture& p) { return grey_seconds(p, false); }
double grey_plain_loops_seconds(const Picture& p) { return grey_seconds(p, true); }

// The yardstick for tga_to_grey: the formula written the straightforward way, two
// products, two sums and a truncation per pixel, into the front of the same buffer
// as the module converts in place. Not the module's own fallback, which is faster
// than this (it looks its products up).
double grey_formula_seconds(const Picture& p) {
    TgaImage* image = image_of(p);
    const double start = bench_now();
    const std::int64_t count = static_cast<std::int64_t>(p.width) * p.height;
    const int step = p.bits / 8;
    std::uint8_t* pixels = image->pixels;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* rgb = pixels + i * step;
        pixels[i] = static_cast<std::uint8_t>((0.30 * rgb[0] + 0.59 * rgb[1]) + 0.11 * rgb[2]);
    }
    const double seconds = bench_now() - start;
    tga_free(image);
    return seconds;
}

const Measure TGA_TO_GREY = {"tga_to_grey", Per::pixel, grey_module_seconds};
const Measure PLAIN_LOOPS = {"tga_to_grey, plain loops forced", Per::pixel, grey_plain_loops_seconds};
const Measure FORMULA = {"plain formula loop, per pixel", Per::pixel, grey_formula_seconds};

}  // namespace

std::vector<Row> grey_rows(const Pictures& p) {
    std::vector<Row> rows;
    for (const Picture* picture : {&p.large24, &p.large32, &p.small24}) {
        for (const Measure* m : {&TGA_TO_GREY, &PLAIN_LOOPS, &FORMULA}) rows.push_back(timed(*picture, *m));
    }
    const std::vector<Row> ratios = {
        {&p.large24, &TGA_TO_GREY, &FORMULA, speed_up_at_least(3.0)},
        {&p.large32, &TGA_TO_GREY, &FORMULA, speed_up_at_least(3.0)},
        // Only reported:
        {&p.large24, &PLAIN_LOOPS, &FORMULA, SPEED_UP_REPORTED},
    };
    rows.insert(rows.end(), ratios.begin(), ratios.end());
    return rows;
}
