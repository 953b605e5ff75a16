// pixbuf_bench: a 4096 x 4096 run-length encoded picture like a photo read
// through gdk_pixbuf_new_from_file with texturen's loader module, held to
// tga_decode of the same file, and with gdk-pixbuf's stock TGA module beside it.
//
// gdk-pixbuf reads its loaders cache once a process, so each reading through it
// runs in a child of its own (this program again, with --child) whose loaders
// cache holds one module: the child reads a small file first, untimed, so that
// the module is loaded, then times the large one and prints the seconds. The
// cases take turns, round by round, as the other benchmarks' do.
//
//     pixbuf_bench [--rounds N]

#include "bench_report.h"
#include "texturen/tga.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 4096;

// tga_bench's photo-like picture, written run-length encoded by the writer.
void write_photo(const std::string& path, int side) {
    TgaImage image{};
    image.image_type = 2;
    image.bits_per_pixel = 24;
    image.width = image.height = static_cast<std::int16_t>(side);
    const std::size_t count = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::vector<std::uint8_t> pixels(3 * count);
    bench_fill_photo(pixels.data(), count);
    image.pixels = pixels.data();
    TgaWriteOptions options{};
    options.run_length = true;
    if (tga_write_as(path.c_str(), &image, &options) != TGA_OK) bench_fail("cannot write", path);
}

// The child: reads `small`, then times reading `large`; prints the seconds.
int child(const char* small, const char* large) {
    GError* error = nullptr;
    GdkPixbuf* warm = gdk_pixbuf_new_from_file(small, &error);
    if (!warm) bench_fail("gdk_pixbuf_new_from_file", error->message);
    g_object_unref(warm);
    const double start = bench_now();
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(large, &error);
    const double seconds = bench_now() - start;
    if (!pixbuf || gdk_pixbuf_get_width(pixbuf) != SIDE)
        bench_fail("gdk_pixbuf_new_from_file", error ? error->message : large);
    g_object_unref(pixbuf);
    std::printf("%.9f\n", seconds);
    return 0;
}

// A loaders cache in `dir` that holds the module at `module` alone.
std::string make_cache(const std::string& dir, const char* name, const std::string& module) {
    std::string cache = dir + "/" + name + ".cache";
    const std::string command = std::string("'") + QUERY_LOADERS + "' '" + module + "' >'" + cache + "'";
    if (std::system(command.c_str()) != 0) bench_fail("cannot make a loaders cache for", module);
    return cache;
}

// This program as a child with `cache`; the seconds it printed.
double run_child(const char* self, const std::string& cache, const std::string& small, const std::string& large) {
    int out[2];
    if (pipe(out) != 0) bench_fail("pipe", "");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
        dup2(out[1], 1);
        close(out[0]);
        execl(self, self, "--child", small.c_str(), large.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[64] = {};
    const ssize_t got = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got <= 0)
        bench_fail("a reading through gdk-pixbuf failed with", cache);
    return std::atof(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3]);
    const int rounds = bench_rounds(argc, argv, 7);
    if (rounds < 0) return 2;
    const std::string dir = bench_make_dir("pixbuf-bench");
    const std::string large = dir + "/photo.tga", small = dir + "/small.tga";
    write_photo(large, SIDE);
    write_photo(small, 16);
    // Where texturen's package is installed, the stock module is moved aside.
    std::string stock = std::string(STOCK_MODULE_DIR) + "/libpixbufloader-tga.so";
    if (access((stock + ".texturen-diverted").c_str(), R_OK) == 0) stock += ".texturen-diverted";
    const std::string ours = make_cache(dir, "texturen", TEXTUREN_MODULE);
    const std::string theirs = make_cache(dir, "stock", stock);

    const std::string group = "4096x4096 RLE 24-bit";
    const double bytes = 3.0 * SIDE * SIDE;
    std::vector<BenchCase> cases = {
        {group,
         "tga_decode",
         bytes,
         "GB/s",
         1,
         [&] {
             const double start = bench_now();
             TgaImage* image = tga_decode(large.c_str());
             const double seconds = bench_now() - start;
             if (!image || image->status != TGA_OK) bench_fail("tga_decode failed", large);
             tga_free(image);
             return seconds;
         },
         {}},
        {group,
         "gdk_pixbuf_new_from_file, texturen's module",
         bytes,
         "GB/s",
         1,
         [&] { return run_child(argv[0], ours, small, large); },
         {}},
        {group,
         "gdk_pixbuf_new_from_file, the stock module",
         bytes,
         "GB/s",
         1,
         [&] { return run_child(argv[0], theirs, small, large); },
         {}},
    };
    std::printf("pixbuf_bench: %d rounds after one to warm up, files in %s\n", rounds, dir.c_str());
    std::fflush(stdout);
    bench_run(cases, rounds);
    for (const char* name : {"/photo.tga", "/small.tga", "/texturen.cache", "/stock.cache"})
        unlink((dir + name).c_str());
    rmdir(dir.c_str());

    bench_print_medians(cases);
    const BenchCase& decode = cases[0];
    const std::vector<BenchRatio> goals = {{&cases[1], &decode, 1.3, true}};
    const std::vector<BenchRatio> notes = {{&cases[2], &decode, 0, true}};
    bench_print_ratios(goals, notes);
    return 0;
}
