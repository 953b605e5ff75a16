// reflect_bench: tgatool reflect's sphere maps against the default texture's, in
// one run.
//
// The default texture and a reflected panorama are the same mapping from texel to
// mirror (sphere_map.cpp), 3 x 3 views a texel; they differ in what is out
// there: the outdoors computes a sky, a sun and a chequer, the panorama looks a
// pixel up. So `reflect --panorama` of a 4096 x 2048 panorama into a 512 x 512
// map (what the command does: decode the file, halve the panorama to 2048 x 1024,
// make the map, write it) is held to 1.5 x the default texture's computation at
// that size. The limit below both is the mapping alone, with an environment of
// one colour; a photo's map is reported beside them.
//
//     reflect_bench [--rounds N]

#include "bench_report.h"
#include "panorama_environment.h"
#include "photo_environment.h"
#include "sample_picture.h"
#include "sphere_map.h"
#include "texturen/tga.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MAP_SIZE = 512;

// A picture with detail everywhere, so that no look-up is cheaper than another:
// bands of colour across, a gradient down, a fine chequer on top.
void write_picture(const std::string& path, int width, int height) {
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(width) * height * 3));
    if (!pixels) bench_fail("cannot allocate", path);
    std::uint8_t* out = pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int chequer = ((x / 8 + y / 8) & 1) * 40;
            *out++ = static_cast<std::uint8_t>((x * 255 / width + chequer) & 255);
            *out++ = static_cast<std::uint8_t>(y * 255 / height);
            *out++ = static_cast<std::uint8_t>(((x + y) * 7 + chequer) & 255);
        }
    }
    if (tga_write(path.c_str(), static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 24, pixels) !=
        TGA_OK) {
        bench_fail("cannot write", path);
    }
}

Vector one_colour(const MirrorView& /*view*/, const void* /*context*/) { return {128, 128, 128}; }

// What tgatool reflect does after reading its command line.
double reflect_file(const std::string& in, const std::string& out, bool panorama) {
    const double start = bench_now();
    TgaImage* image = tga_decode(in.c_str());
    if (!image || image->status != TGA_OK) bench_fail("cannot decode", in);
    std::uint8_t* map = panorama ? reflect_panorama(*image, MAP_SIZE) : reflect_photo(*image, MAP_SIZE);
    tga_free(image);
    if (!map || tga_write(out.c_str(), MAP_SIZE, MAP_SIZE, 24, map) != TGA_OK) bench_fail("cannot reflect", in);
    return bench_now() - start;
}

double timed_map(std::uint8_t* (*make)()) {
    const double start = bench_now();
    std::uint8_t* map = make();
    const double seconds = bench_now() - start;
    if (!map) bench_fail("cannot make", "a map");
    std::free(map);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench_rounds(argc, argv, 9);
    if (rounds < 0) return 2;

    const std::string dir = bench_make_dir("reflect-bench");
    const std::string panorama = dir + "/panorama.tga", photo = dir + "/photo.tga", out = dir + "/map.tga";
    write_picture(panorama, 4096, 2048);
    write_picture(photo, 4000, 3000);

    const std::string group = "512x512 sphere map";
    std::vector<BenchCase> cases = {
        {group,
         "default texture (make_sample_picture)",
         0,
         "",
         1,
         [] { return timed_map([] { return make_sample_picture(MAP_SIZE); }); },
         {}},
        {group, "reflect --panorama 4096x2048", 0, "", 1, [&] { return reflect_file(panorama, out, true); }, {}},
        {group, "reflect photo 4000x3000", 0, "", 1, [&] { return reflect_file(photo, out, false); }, {}},
        {group,
         "limit: the mapping alone, one colour",
         0,
         "",
         1,
         [] { return timed_map([] { return make_sphere_map(MAP_SIZE, one_colour, nullptr); }); },
         {}},
    };

    std::printf("reflect_bench: %d rounds after one to warm up, files in %s\n", rounds, dir.c_str());
    std::fflush(stdout);
    bench_run(cases, rounds);
    unlink(panorama.c_str());
    unlink(photo.c_str());
    unlink(out.c_str());
    rmdir(dir.c_str());

    bench_print_medians(cases);
    const BenchCase &texture = cases[0], &reflected_panorama = cases[1], &reflected_photo = cases[2];
    const BenchCase& mapping_alone = cases[3];
    const std::vector<BenchRatio> goals = {{&reflected_panorama, &texture, 1.5, true}};
    const std::vector<BenchRatio> notes = {
        {&reflected_panorama, &mapping_alone, 0, true},
        {&texture, &mapping_alone, 0, true},
        {&reflected_photo, &texture, 0, true},
    };
    bench_print_ratios(goals, notes);
    return 0;
}
