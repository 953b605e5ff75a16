// picture_bench: tgatool's readers of PNG, JPEG and WebP against Pillow reading
// the same files, in one run. Pillow (/usr/bin/python3) makes the pictures, a
// 4096 x 4096 photo-like one (a fractal, gradients and noise) saved in each
// format, and times its own Image.open and load in a process of its own each
// round, after one read to warm up; tgatool's side is what its commands do: the
// file's bytes read, then decoded into the record. The goal: no reader slower
// than Pillow's.
//
//     picture_bench [--rounds N]

#include "bench_report.h"
#include "pictures.h"
#include "texturen/tga.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 4096;

// Runs Python with `script` and its arguments; returns what it prints.
std::string python(const std::string& script, const std::vector<std::string>& arguments) {
    std::string command = "/usr/bin/python3 -c '" + script + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) bench_fail("cannot run", "/usr/bin/python3");
    std::string printed;
    char piece[256];
    while (std::fgets(piece, sizeof piece, out)) printed += piece;
    if (pclose(out) != 0) bench_fail("Python failed", command);
    return printed;
}

constexpr const char* MAKE_PICTURES = R"(
import sys
from PIL import Image
side, dir = int(sys.argv[1]), sys.argv[2]
fractal = Image.effect_mandelbrot((side, side), (-2.2, -1.4, 0.8, 1.4), 256)
across = Image.linear_gradient("L").resize((side, side)).rotate(90)
noise = Image.effect_noise((side, side), 24)
photo = Image.merge("RGB", (fractal, across, Image.blend(noise, across, 0.5)))
photo.save(dir + "/photo.png", compress_level=6)
photo.save(dir + "/photo.jpg", quality=90)
photo.save(dir + "/photo.webp", quality=80)
)";

// One timed read after one to warm up, in seconds.
constexpr const char* PILLOW_READ = R"(
import sys, time
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
Image.open(sys.argv[1]).load()
start = time.perf_counter()
Image.open(sys.argv[1]).load()
print(time.perf_counter() - start)
)";

// What tgatool does with an input: its bytes read once, then decoded.
double read_picture(const std::string& path, PictureFormat format) {
    const double start = bench_now();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) bench_fail("cannot open", path);
    std::vector<std::uint8_t> bytes;
    std::fseek(in, 0, SEEK_END);
    bytes.reserve(static_cast<std::size_t>(std::ftell(in)));  // as tgatool's FileBytes reserves a file's size
    std::rewind(in);
    std::uint8_t piece[1 << 16];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, in)) > 0;) bytes.insert(bytes.end(), piece, piece + n);
    std::fclose(in);
    TgaImage* image = picture_decode(format, bytes.data(), bytes.size());
    const double seconds = bench_now() - start;
    if (!image || image->status != TGA_OK || image->width != SIDE) bench_fail("cannot read", path);
    tga_free(image);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench_rounds(argc, argv, 5);
    if (rounds < 0) return 2;
    const std::string dir = bench_make_dir("picture-bench");
    python(MAKE_PICTURES, {std::to_string(SIDE), dir});

    const double pixels = double{SIDE} * SIDE;
    const std::string group = std::to_string(SIDE) + "x" + std::to_string(SIDE) + " photo";
    std::vector<BenchCase> cases;
    const std::pair<const char*, PictureFormat> formats[] = {
        {"png", PictureFormat::png}, {"jpg", PictureFormat::jpeg}, {"webp", PictureFormat::webp}};
    for (const auto& [suffix, format] : formats) {
        const std::string path = dir + "/photo." + suffix;
        const std::string name = picture_format_name(format);
        cases.push_back({group,
                         name + ", tgatool's reader",
                         pixels,
                         "Gpixel/s",
                         1,
                         [path, format = format] { return read_picture(path, format); },
                         {}});
        cases.push_back({group,
                         name + ", Pillow open and load",
                         pixels,
                         "Gpixel/s",
                         1,
                         [path] { return std::atof(python(PILLOW_READ, {path}).c_str()); },
                         {}});
    }

    std::printf("picture_bench: %d rounds after one to warm up, files in %s\n", rounds, dir.c_str());
    std::fflush(stdout);
    bench_run(cases, rounds);
    for (const char* suffix : {"png", "jpg", "webp"}) unlink((dir + "/photo." + suffix).c_str());
    rmdir(dir.c_str());

    bench_print_medians(cases);
    // Each reader's time over Pillow's: at most 1, as fast or faster.
    std::vector<BenchRatio> goals;
    for (std::size_t i = 0; i < cases.size(); i += 2) goals.push_back({&cases[i], &cases[i + 1], 1.0, true});
    bench_print_ratios(goals, {});
    return 0;
}
