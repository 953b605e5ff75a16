// The decoder's test fixture: every decode of a file's bytes checked against the
// same bytes from memory, through the decoder's stream and through a real pipe.

#ifndef TEXTUREN_TESTS_DECODE_FIXTURE_H
#define TEXTUREN_TESTS_DECODE_FIXTURE_H

#include "decode_forms.h"
#include "testing/switches.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

struct Loaded {
    TgaImage* image;
    ~Loaded() { tga_free(image); }
};

// The two records are the same: status, header fields and pixels.
inline void expect_same_record(const TgaImage* expected, const TgaImage* image) {
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->status, expected->status);
    EXPECT_EQ(image->image_type, expected->image_type);
    EXPECT_EQ(image->bits_per_pixel, expected->bits_per_pixel);
    EXPECT_EQ(image->width, expected->width);
    EXPECT_EQ(image->height, expected->height);
    ASSERT_EQ(image->pixels != nullptr, expected->pixels != nullptr);
    if (!expected->pixels) return;
    const std::size_t size = static_cast<std::size_t>(expected->width) * static_cast<std::uint16_t>(expected->height) *
                             (expected->bits_per_pixel / 8);
    EXPECT_TRUE(std::equal(expected->pixels, expected->pixels + size, image->pixels));
}

// tga_decode_memory of `bytes` gives the record that tga_decode gave of a file of
// them. The bytes lie in a buffer of exactly their size, so that the sanitizers
// see any read past it, and are released before the record is looked at, so that
// a record that pointed into them would be seen too.
inline void expect_same_from_memory(const TgaImage* from_file, const Bytes& bytes) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    ASSERT_NE(copy, nullptr);
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    Loaded from_memory{tga_decode_memory(copy, bytes.size())};
    std::free(copy);
    expect_same_record(from_file, from_memory.image);
}

// tga_decode of `bytes` through a real pipe, opened by its name (/dev/fd/N) as a
// user's `cat file | tgatool copy /dev/stdin ...` opens it, a thread writing the
// bytes in. A decoder that stops reading early makes the writer's next write fail
// (EPIPE, the signal ignored meanwhile) rather than wait.
inline TgaImage* decode_through_pipe(const Bytes& bytes) {
    int ends[2];
    if (pipe(ends) != 0) return nullptr;
    struct sigaction ignore = {};
    struct sigaction before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::thread writer([&] {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(ends[1]);
    });
    TgaImage* image = tga_decode(("/dev/fd/" + std::to_string(ends[0])).c_str());
    close(ends[0]);
    writer.join();
    sigaction(SIGPIPE, &before, nullptr);
    return image;
}

class Decoder : public ::testing::Test {
protected:
    std::string dir = scratch_dir();
    std::string path = dir + "/in.tga";

    // tga_decode of a file of these bytes; every call also checks that
    // tga_decode_memory gives the same record from the bytes themselves,
    // tga_decode the same through its stream, which a small file otherwise skips,
    // and through a pipe.
    TgaImage* decode(const Bytes& bytes) {
        write_file(path, bytes);
        TgaImage* image = tga_decode(path.c_str());
        expect_same_from_memory(image, bytes);
        texturen::detail::set_whole_file_limit(0);
        Loaded streamed{tga_decode(path.c_str())};
        texturen::detail::set_whole_file_limit(-1);
        expect_same_record(image, streamed.image);
        Loaded piped{decode_through_pipe(bytes)};
        expect_same_record(image, piped.image);
        return image;
    }

    void expect_picture(const Bytes& file, const Pixels& result, int result_bits, int width = W, int height = H) {
        Loaded loaded{decode(file)};
        ASSERT_NE(loaded.image, nullptr);
        ASSERT_EQ(loaded.image->status, TGA_OK);
        EXPECT_EQ(loaded.image->bits_per_pixel, result_bits);
        EXPECT_EQ(loaded.image->image_type, result_bits == 8 ? 3 : 2);
        EXPECT_EQ(loaded.image->width, width);
        EXPECT_EQ(loaded.image->height, height);
        const Bytes expected = joined(result);
        EXPECT_EQ(Bytes(loaded.image->pixels, loaded.image->pixels + expected.size()), expected);
    }
};

#endif
