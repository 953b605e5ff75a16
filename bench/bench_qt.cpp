// qt_bench: a 4096 x 4096 run-length encoded picture, like a photo, through
// QImageReader with this build's Qt plugin, against tga_decode of the same file:
// held to 1.3 times its time. The stock TGA plugins of the same Qt, where they
// read the file, are timed beside it, each loaded by itself from Qt's plugin
// folder so that none stands in for another; they are only reported.
//
//     qt5_bench [--rounds N]    qt6_bench [--rounds N]

#include "bench_report.h"
#include "texturen/tga.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QPluginLoader>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 4096;

// tga_bench's photo-like picture, written run-length encoded: long runs and
// literal packets, as a photo's flat sky and detailed ground.
void write_photo(const std::string& path) {
    const std::size_t count = std::size_t{SIDE} * SIDE;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(count * 3));
    if (!pixels) bench_fail("cannot allocate", path);
    bench_fill_photo(pixels, count);
    const TgaImage picture{TGA_OK, 2, 24, SIDE, SIDE, pixels, {}};
    TgaWriteOptions options{};
    options.run_length = true;
    const int status = tga_write_as(path.c_str(), &picture, &options);
    std::free(pixels);
    if (status != TGA_OK) bench_fail(tga_status_text(status), path);
}

double tga_decode_seconds(const std::string& path) {
    const double start = bench_now();
    TgaImage* image = tga_decode(path.c_str());
    const double seconds = bench_now() - start;
    if (!image || image->status != TGA_OK) bench_fail("tga_decode refused", path);
    tga_free(image);
    return seconds;
}

double reader_seconds(const QString& path) {
    const double start = bench_now();
    QImageReader reader(path, "texturen");
    const QImage image = reader.read();
    const double seconds = bench_now() - start;
    if (image.width() != SIDE) bench_fail("the plugin refused", path.toStdString());
    return seconds;
}

// A stock plugin's handler reading the file; negative when it refuses it.
double stock_seconds(QImageIOPlugin* plugin, const QString& path) {
    const double start = bench_now();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) bench_fail("cannot open", path.toStdString());
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&file, "tga"));
    QImage image;
    const bool read = handler && handler->read(&image);
    const double seconds = bench_now() - start;
    return read && image.width() == SIDE ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench_rounds(argc, argv, 15);
    if (rounds < 0) return 2;
    QCoreApplication application(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(PLUGIN_DIR));

    const std::string dir = bench_make_dir("qt-bench");
    if (dir.empty()) bench_fail("cannot make a directory for", "the benchmark's file");
    const std::string path = dir + "/photo.tga";
    write_photo(path);
    const QString qpath = QString::fromStdString(path);

    const std::string group = std::to_string(SIDE) + "x" + std::to_string(SIDE) + " RLE 24-bit";
    const double pixels = double{SIDE} * SIDE;
    std::vector<BenchCase> cases = {
        {group, "tga_decode", pixels, "Gpixel/s", 1, [&] { return tga_decode_seconds(path); }, {}},
        {group, "QImageReader, texturen's plugin", pixels, "Gpixel/s", 1, [&] { return reader_seconds(qpath); }, {}},
    };
    // The stock plugins that read TGA, where this machine has them and they take
    // the file (Qt's qtga takes no run-length encoded one).
    std::vector<std::unique_ptr<QPluginLoader>> loaders;
    for (const char* name : {"kimg_tga.so", "libqtga.so"}) {
        const QString stock = QStringLiteral(STOCK_PLUGIN_DIR "/") + QString::fromLatin1(name);
        auto loader = std::make_unique<QPluginLoader>(stock);
        auto* plugin = qobject_cast<QImageIOPlugin*>(loader->instance());
        if (!plugin) continue;
        if (stock_seconds(plugin, qpath) < 0) {
            std::printf("%s: does not read the picture\n", name);
            continue;
        }
        cases.push_back({group,
                         std::string("stock ") + name,
                         pixels,
                         "Gpixel/s",
                         1,
                         [plugin, qpath] { return stock_seconds(plugin, qpath); },
                         {}});
        loaders.push_back(std::move(loader));
    }
    bench_print_machine();
    bench_run(cases, rounds);
    bench_print_medians(cases);
    const std::vector<BenchRatio> goals = {{&cases[1], &cases[0], 1.3, true}};
    std::vector<BenchRatio> notes;
    for (std::size_t i = 2; i < cases.size(); ++i) notes.push_back({&cases[i], &cases[0], 0, true});
    const int missed = bench_print_ratios(goals, notes);
    unlink(path.c_str());
    rmdir(dir.c_str());
    return missed == 0 ? 0 : 1;
}
