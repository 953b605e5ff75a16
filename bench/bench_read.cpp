// tga_bench: tga_load against the plainest reads of the same bytes and against
// stbi_load.
//
// The limits: the header and one fread of the pixels, into a buffer already
// touched and into a new one (whose page faults dominate a large load); one
// memcpy of the pixels into a touched buffer. Freeing a loaded picture is not
// timed.

#include "bench_report.h"
#include "testing/switches.h"
#include "tga_bench.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace texturen::detail;

namespace {

// Two buffers as large as the largest picture read, touched when the rows are
// made, so that their page faults stay out of every round.
std::vector<std::uint8_t> touched, copy_target;

// The header, then the pixels in one fread.
void fread_file(const Picture& p, std::uint8_t* into) {
    std::FILE* file = std::fopen(p.path.c_str(), "rb");
    std::uint8_t header[18];
    if (!file || std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::fread(into, 1, static_cast<std::size_t>(p.pixel_bytes), file) != static_cast<std::size_t>(p.pixel_bytes)) {
        bench_fail("fread failed", p.path);
    }
    std::fclose(file);
}

double fread_touched_seconds(const Picture& p) {
    const double start = bench_now();
    fread_file(p, touched.data());
    return bench_now() - start;
}

double fread_new_seconds(const Picture& p) {
    const double start = bench_now();
    std::uint8_t* buffer = checked_malloc(p.pixel_bytes);
    fread_file(p, buffer);
    const double seconds = bench_now() - start;
    std::free(buffer);
    return seconds;
}

double memcpy_seconds(const Picture& p) {
    const double start = bench_now();
    std::memcpy(copy_target.data(), p.pixels, static_cast<std::size_t>(p.pixel_bytes));
    return bench_now() - start;
}

double load_seconds(const Picture& p) {
    const double start = bench_now();
    TgaImage* image = tga_load(p.path.c_str());
    const double seconds = bench_now() - start;
    if (!image || image->status != TGA_OK) bench_fail("tga_load failed", p.path);
    check_loaded(p, image->pixels, "tga_load");
    tga_free(image);
    return seconds;
}

// The same with the AVX2 forms at most, for the VBMI ones' gain.
double load_avx2_seconds(const Picture& p) {
    pin_kernels(Kernels::avx2);
    const double seconds = load_seconds(p);
    pin_kernels(Kernels::vbmi);
    return seconds;
}

double stb_load_seconds(const Picture& p) {
    int width = 0, height = 0, channels = 0;
    const double start = bench_now();
    stbi_uc* loaded = stbi_load(p.path.c_str(), &width, &height, &channels, 0);
    const double seconds = bench_now() - start;
    check_stb_loaded(p, loaded);
    stbi_image_free(loaded);
    return seconds;
}

const Measure FREAD_TOUCHED = {"limit: header + fread, touched buffer", Per::pixel_byte, fread_touched_seconds};
const Measure FREAD_NEW = {"limit: header + fread, new buffer", Per::pixel_byte, fread_new_seconds};
const Measure MEMCPY = {"limit: memcpy", Per::pixel_byte, memcpy_seconds};
const Measure TGA_LOAD_AVX2 = {"tga_load, AVX2 forms at most", Per::pixel_byte, load_avx2_seconds};

}  // namespace

const Measure TGA_LOAD = {"tga_load", Per::pixel_byte, load_seconds};
const Measure STBI_LOAD = {"peer: stbi_load", Per::pixel_byte, stb_load_seconds};

std::vector<Row> read_rows(const Pictures& p) {
    const std::vector<const Picture*> read = {&p.large8, &p.large24, &p.large32, &p.small24};
    std::int64_t largest = 0;
    for (const Picture* picture : read) largest = std::max(largest, picture->pixel_bytes);
    touched.assign(static_cast<std::size_t>(largest), 1);
    copy_target.assign(static_cast<std::size_t>(largest), 1);

    std::vector<Row> rows;
    for (const Picture* picture : read) {
        for (const Measure* m : {&FREAD_TOUCHED, &FREAD_NEW, &MEMCPY, &TGA_LOAD, &STBI_LOAD}) {
            rows.push_back(timed(*picture, *m));
        }
    }
    for (const Picture* picture : {&p.large24, &p.small24}) rows.push_back(timed(*picture, TGA_LOAD_AVX2));
    const std::vector<Row> ratios = {
        {&p.large24, &TGA_LOAD, &FREAD_NEW, at_most(1.10)},
        {&p.large24, &TGA_LOAD, &STBI_LOAD, at_most(0.65)},
        {&p.large32, &TGA_LOAD, &FREAD_NEW, at_most(1.10)},
        {&p.large32, &TGA_LOAD, &STBI_LOAD, at_most(0.65)},
        {&p.small24, &TGA_LOAD, &FREAD_TOUCHED, at_most(1.3)},
        // Only reported:
        {&p.large24, &TGA_LOAD, &FREAD_TOUCHED, REPORTED},
        {&p.large8, &TGA_LOAD, &FREAD_NEW, REPORTED},
        {&p.small24, &TGA_LOAD, &STBI_LOAD, REPORTED},
        {&p.large24, &TGA_LOAD, &TGA_LOAD_AVX2, REPORTED},
        {&p.small24, &TGA_LOAD, &TGA_LOAD_AVX2, REPORTED},
        {&p.small24, &TGA_LOAD_AVX2, &FREAD_TOUCHED, REPORTED},
    };
    rows.insert(rows.end(), ratios.begin(), ratios.end());
    return rows;
}

std::vector<Row> cold_start_rows(const Pictures& p) {
    return {
        {&p.large24, &TGA_LOAD, &TGA_LOAD, REPORTED},
        {&p.large24, &FREAD_NEW, &TGA_LOAD, REPORTED},
        {&p.large24, &STBI_LOAD, &TGA_LOAD, REPORTED},
    };
}
