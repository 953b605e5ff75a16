// The module from several threads at once, each with pictures of its own: every
// thread gets what the same calls give on one thread alone. Built and run under
// ThreadSanitizer too (-DTEXTUREN_TSAN=ON, scripts/test), which reports any two
// threads touching the same memory without order.

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int THREADS = 8;
constexpr int ROUNDS = 12;

// What one thread works on: a picture of its own size and depth, few enough colours
// for a colour map, and a form to write it in.
struct Work {
    Bytes pixels;
    TgaImage image;
    TgaWriteOptions options;
    std::string path;
};

Work work_for(int t, const std::string& dir) {
    Work work{};
    const int bytes_per_pixel = t % 3 == 0 ? 1 : t % 3 == 1 ? 3 : 4;
    const int width = 37 + 5 * t, height = 23 + 3 * t;  // odd, not square, and different
    work.pixels = noise(static_cast<std::size_t>(width) * height * bytes_per_pixel, 100u + static_cast<unsigned>(t));
    for (std::uint8_t& byte : work.pixels) byte &= 0xc0;  // 4 values a channel: at most 256 colours
    work.image.status = TGA_OK;
    work.image.image_type = bytes_per_pixel == 1 ? 3 : 2;
    work.image.bits_per_pixel = static_cast<std::uint8_t>(8 * bytes_per_pixel);
    work.image.width = static_cast<std::int16_t>(width);
    work.image.height = static_cast<std::int16_t>(height);
    work.image.pixels = work.pixels.data();
    work.options.run_length = t % 2 == 0;
    work.options.top_first = t % 4 < 2;
    work.options.colour_map = t % 3 == 2;
    work.options.tga2 = t % 5 < 3;
    work.options.id = t % 2 == 0 ? "threads" : nullptr;
    work.path = dir + "/t" + std::to_string(t) + ".tga";
    return work;
}

// What the calls give: the encoded bytes, the pixels decoded from them and from
// the written file, the file's declared fields and the grey pixels.
struct Results {
    Bytes encoded, decoded, read_back, grey;
    int info_status = 0;
    std::uint16_t info_width = 0;
    bool info_footer = false;
    int failures = 0;  // calls that did not give TGA_OK
};

Bytes pixels_of(const TgaImage* image) {
    const std::size_t size = static_cast<std::size_t>(image->width) * image->height * (image->bits_per_pixel / 8);
    return image->pixels ? Bytes(image->pixels, image->pixels + size) : Bytes();
}

Results run_calls(const Work& work) {
    Results results;
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    results.failures += tga_encode(&work.image, &work.options, &bytes, &size) != TGA_OK;
    if (bytes) results.encoded.assign(bytes, bytes + size);
    std::free(bytes);

    TgaImage* decoded = tga_decode_memory(results.encoded.data(), results.encoded.size());
    results.failures += !decoded || decoded->status != TGA_OK;
    if (decoded) results.decoded = pixels_of(decoded);

    results.failures += tga_write_as(work.path.c_str(), &work.image, &work.options) != TGA_OK;
    TgaImage* read_back = tga_decode(work.path.c_str());
    results.failures += !read_back || read_back->status != TGA_OK;
    if (read_back) results.read_back = pixels_of(read_back);
    TgaInfo info;
    results.info_status = tga_info(work.path.c_str(), &info);
    results.info_width = info.width;
    results.info_footer = info.has_footer;

    tga_to_grey(decoded);
    if (decoded) results.grey = pixels_of(decoded);
    tga_free(decoded);
    tga_free(read_back);

    // tga_write takes over a buffer of its own.
    std::uint8_t* copy = malloc_copy(work.pixels);
    results.failures += tga_write((work.path + ".plain").c_str(), work.image.width, work.image.height,
                                  work.image.bits_per_pixel, copy) != TGA_OK;
    TgaImage* loaded = tga_load((work.path + ".plain").c_str());
    results.failures += !loaded || loaded->status != TGA_OK || pixels_of(loaded) != work.pixels;
    tga_free(loaded);
    return results;
}

bool same(const Results& a, const Results& b) {
    return a.encoded == b.encoded && a.decoded == b.decoded && a.read_back == b.read_back && a.grey == b.grey &&
           a.info_status == b.info_status && a.info_width == b.info_width && a.info_footer == b.info_footer &&
           a.failures == b.failures;
}

TEST(Threads, EachThreadGetsWhatItWouldAlone) {
    const std::string dir = scratch_dir();
    ASSERT_FALSE(dir.empty());
    std::vector<Work> works;
    std::vector<Results> alone;
    for (int t = 0; t < THREADS; ++t) {
        works.push_back(work_for(t, dir));
        works.back().image.pixels = works.back().pixels.data();  // the vector's, once moved
        alone.push_back(run_calls(works.back()));
        ASSERT_EQ(alone.back().failures, 0) << "thread " << t;
        ASSERT_EQ(alone.back().decoded, works.back().pixels) << "thread " << t;
    }

    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t]() {
            for (int round = 0; round < ROUNDS; ++round) mismatches[t] += !same(run_calls(works[t]), alone[t]);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
