// Faults of a disk that fills up in the middle of a file (a file-size limit in a
// forked child): every writer fails cleanly, leaving no file, no half picture
// behind a link, and no leak; and with room to spare the file is whole.

#include "fault_child.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Runs `write` (which returns tga_write's status) in a child whose files may grow
// to `room` bytes: a status, and a whole file at `path` or none; says what went
// wrong, or nothing.
std::string write_on_full_disk(rlim_t room, bool fits, const std::string& path, const std::function<int()>& write) {
    return in_child([&] {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit limit{room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string report;
        const int status = write();
        if (status != (fits ? TGA_OK : TGA_ERR_WRITE)) report += "status " + std::to_string(status) + "\n";
        if (exists(path) != fits) report += fits ? "no file\n" : "partial file left\n";
        return report;
    });
}

TEST(Faults, DiskFullMidWriteLeavesNoFileAndNoLeak) {
    const std::string path = scratch_dir() + "/big.tga";
    constexpr int width = 64, height = 64;
    constexpr rlim_t file_size = 18 + width * height * 3;
    // Out of room in the header, right after it, in the first pixels, one byte
    // short; and, to show that the limit itself is not the fault, room to spare.
    for (rlim_t room : {rlim_t{0}, rlim_t{17}, rlim_t{18}, rlim_t{4096}, file_size - 1, file_size}) {
        SCOPED_TRACE(room);
        const bool fits = room == file_size;
        EXPECT_EQ(
            write_on_full_disk(
                room, fits, path,
                [&] { return tga_write(path.c_str(), width, height, 24, malloc_copy(Bytes(file_size - 18, 7))); }),
            "");
        if (fits) {
            EXPECT_EQ(read_file(path).size(), file_size);
        }
    }
}

// A picture decoded from a run-length encoded file, written back on a disk that
// fills up: the decoded record passes whole to the writer, which fails cleanly.
TEST(Faults, DiskFullWritingADecodedPictureLeavesNoFileAndNoLeak) {
    const std::string dir = scratch_dir();
    const std::string in = dir + "/in.tga", path = dir + "/out.tga";
    constexpr int width = 61, height = 37;  // odd, so packets and rows do not line up
    TgaHeader h;
    h.image_type = 10;
    h.width = width;
    h.height = height;
    h.bits = 24;
    Bytes picture = noise(width * height * 3, 7);
    std::fill(picture.begin(), picture.begin() + 3 * 500, 9);  // a long run across rows
    write_file(in, tga_bytes(h, rle_packets(picture, 3)));
    constexpr rlim_t file_size = 18 + width * height * 3;
    for (rlim_t room : {rlim_t{17}, rlim_t{4096}, file_size - 1, file_size}) {
        SCOPED_TRACE(room);
        const bool fits = room == file_size;
        EXPECT_EQ(write_on_full_disk(room, fits, path,
                                     [&] {
                                         TgaImage* image = tga_decode(in.c_str());
                                         if (!image || image->status != TGA_OK)
                                             return image ? image->status : TGA_ERR_MEMORY;
                                         const int status = tga_write(path.c_str(), image->width, image->height,
                                                                      image->bits_per_pixel, image->pixels);
                                         image->pixels = nullptr;  // the writer took it over
                                         tga_free(image);
                                         return status;
                                     }),
                  "");
        if (fits) {
            EXPECT_EQ(read_file(path).size(), file_size);
        }
    }
}

// tga_write_as in each form on a disk that fills up: out of room in the header,
// in the ID field or colour map, in the pixels (in the first piece and past it),
// in the extension area or footer, one byte short; and room to spare.
TEST(Faults, DiskFullWritingEachFormLeavesNoFileAndNoLeak) {
    const std::string path = scratch_dir() + "/form.tga";
    constexpr int width = 301, height = 211;  // 190 KiB: more than one piece
    Bytes pixels = noise(width * height * 3, 11);
    for (std::size_t i = 0; i < pixels.size() / 2; ++i) pixels[i] = 9;  // runs, and few colours
    Bytes few = pixels;
    for (std::size_t i = 0; i < few.size(); ++i) few[i] &= 0xc0;  // at most 64 colours
    struct Form {
        const char* name;
        const Bytes* pixels;
        TgaWriteOptions options;
    } forms[] = {
        {"plain", &pixels, {false, false, false, nullptr, false}},
        {"run-length", &pixels, {true, false, false, nullptr, false}},
        {"top first, ID, TGA 2.0", &pixels, {false, true, false, "an ID", true}},
        {"colour map, run-length, TGA 2.0", &few, {true, false, true, nullptr, true}},
    };
    for (const Form& f : forms) {
        TgaImage image{TGA_OK, 2, 24, width, height, const_cast<std::uint8_t*>(f.pixels->data()), {}};
        std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        ASSERT_EQ(tga_encode(&image, &f.options, &bytes, &size), TGA_OK);
        const Bytes expected(bytes, bytes + size);
        std::free(bytes);
        const auto file_size = static_cast<rlim_t>(size);
        for (rlim_t room : {rlim_t{0}, rlim_t{17}, rlim_t{20}, rlim_t{4096}, rlim_t{150000}, file_size - 500,
                            file_size - 1, file_size}) {
            if (room > file_size) continue;  // a run-length file may be smaller
            SCOPED_TRACE(std::string(f.name) + ", room " + std::to_string(room));
            const bool fits = room == file_size;
            EXPECT_EQ(
                write_on_full_disk(room, fits, path, [&] { return tga_write_as(path.c_str(), &image, &f.options); }),
                "");
            if (fits) {
                EXPECT_TRUE(read_file(path) == expected);
            }
        }
    }
}

// Through a symbolic link the picture's file is the link's target: the failed write
// leaves it empty, not half written, and the link stays where the user put it.
TEST(Faults, DiskFullThroughALinkLeavesNoHalfPicture) {
    const std::string dir = scratch_dir();
    const std::string target = dir + "/target.tga", link = dir + "/link.tga";
    write_file(target, Bytes(100, 1));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(in_child([&] {
                  signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{4096, 4096};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  const int status = tga_write(link.c_str(), 64, 64, 24, malloc_copy(Bytes(64 * 64 * 3, 7)));
                  return status == TGA_ERR_WRITE ? std::string() : "status " + std::to_string(status) + "\n";
              }),
              "");
    struct stat info;
    EXPECT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(target).size(), 0u);
}

}  // namespace
