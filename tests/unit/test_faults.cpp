// Faults from outside the module, made for real: a disk that fills up in the
// middle of a file (a file-size limit), memory that runs out (an address-space
// limit), and headers built to hurt. Each limit is set in a forked child, so that
// it cannot touch the rest of the suite; the child reports back what went wrong.

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TEXTUREN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXTUREN_ASAN 1
#endif
#endif

#ifdef TEXTUREN_ASAN
#include <sanitizer/lsan_interface.h>

// A failed allocation must come back as null under the address sanitizer too, as
// it does from glibc, instead of ending the process with a report: this binary
// tests exactly that case. (Only this binary; the other suites keep the default.)
// The sanitizer keeps freed blocks mapped in its quarantine, 256 MiB of them by
// default: the decoder's 128 KiB input buffer and 256 KiB table, freed after
// every call, would fill the address-space limit of these tests and the peaks
// they measure. A small quarantine still catches a use right after a free.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:quarantine_size_mb=4"; }
#endif

namespace {

// Runs `body` in a forked child and returns what it reports: empty when all went
// well. A crash, or under the sanitizer a leak, becomes the report too.
std::string in_child(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(pipe_ends[0]);
        std::string report = body();
#ifdef TEXTUREN_ASAN
        if (__lsan_do_recoverable_leak_check() != 0) report += "memory leaked\n";
#endif
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = write(pipe_ends[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        std::fflush(nullptr);
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        report += "child ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
    else if (WEXITSTATUS(status) != 0)
        report += "child exited with " + std::to_string(WEXITSTATUS(status)) + "\n";
    return report;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A field of /proc/self/status, such as VmPeak, in KiB.
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == std::string(field) + ":") {
            in >> value;
            return value;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

// Lets the process map at most `headroom` bytes more than it has now, so that any
// larger allocation fails while small ones still work.
void limit_address_space(rlim_t headroom) {
    const rlim_t now = static_cast<rlim_t>(status_kib("VmSize")) * 1024;
    const rlimit limit{now + headroom, now + headroom};
    setrlimit(RLIMIT_AS, &limit);
}

constexpr rlim_t HEADROOM = 64 << 20;

// Whether the limit holds here at all. qemu-user, which runs these tests for the
// builds for other processors, accepts setrlimit(RLIMIT_AS) and ignores it, since
// the emulator needs the address space for itself; there a failed allocation
// cannot be made, while the tests that only stay within a limit still run.
bool address_space_limit_holds() {
    static const bool holds = in_child([] {
                                  limit_address_space(HEADROOM);
                                  void* block = std::malloc(4 * HEADROOM);
                                  const bool refused = block == nullptr;
                                  std::free(block);
                                  return std::string(refused ? "" : "allocated past the limit");
                              }).empty();
    return holds;
}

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

// The writer of every form needs little memory beside the picture, so a large one
// is written under a limit far below its size; tga_encode, whose result is the
// whole file, then cannot have its buffer and says so, with nothing handed out.
TEST(Faults, WriterOfEveryFormNeedsLittleMemory) {
    if (!address_space_limit_holds()) GTEST_SKIP() << "the address-space limit does not hold here";
    EXPECT_EQ(
        in_child([&] {
            constexpr int width = 4096, height = 4096;  // 48 MiB
            Bytes pixels(std::size_t{width} * height * 3);
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / 3000 % 7);
            TgaImage image{TGA_OK, 2, 24, width, height, pixels.data(), {}};
            limit_address_space(8 << 20);
            std::string report;
            const TgaWriteOptions forms[] = {{true, true, false, "id", true}, {true, false, true, nullptr, false}};
            for (const TgaWriteOptions& options : forms) {
                const int status = tga_write_as("/dev/null", &image, &options);
                if (status != TGA_OK) report += "write_as status " + std::to_string(status) + "\n";
                std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&image);
                std::size_t size = 1;
                const int encoded = tga_encode(&image, &options, &bytes, &size);
                if (encoded != TGA_ERR_MEMORY) report += "encode status " + std::to_string(encoded) + "\n";
                if (bytes != nullptr || size != 0) report += "a buffer despite the failure\n";
            }
            return report;
        }),
        "");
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

TEST(Faults, AllocationFailureIsAStatus) {
    if (!address_space_limit_holds()) GTEST_SKIP() << "the address-space limit does not hold here";
    // A real file that holds a 1 GiB picture, sparse so that it costs no disk.
    const std::string dir = scratch_dir();
    const std::string path = dir + "/huge.tga";
    TgaHeader h;
    h.width = 16384;
    h.height = 16384;
    h.bits = 32;
    write_file(path, tga_bytes(h));
    ASSERT_EQ(truncate(path.c_str(), 18 + (off_t{1} << 30)), 0);

    EXPECT_EQ(in_child([&] {
                  limit_address_space(HEADROOM);
                  TgaImage* image = tga_load(path.c_str());
                  std::string report;
                  if (!image) return std::string("no record\n");
                  if (image->status != TGA_ERR_MEMORY) report += "load status " + std::to_string(image->status) + "\n";
                  if (image->pixels) report += "pixels despite the failure\n";
                  tga_free(image);
                  return report;
              }),
              "");

    // The same picture run-length encoded: a real 10 MiB file of packets of 128
    // pixels each, which the decoder would turn into 1 GiB.
    const std::string rle_path = dir + "/huge-rle.tga";
    {
        TgaHeader rle = h;
        rle.image_type = 10;
        Bytes packets;
        for (int i = 0; i < 1024; ++i) packets.insert(packets.end(), {0xff, 10, 20, 30, 40});
        std::ofstream out(rle_path, std::ios::binary);
        const Bytes header_bytes = tga_bytes(rle);
        out.write(reinterpret_cast<const char*>(header_bytes.data()),
                  static_cast<std::streamsize>(header_bytes.size()));
        for (int i = 0; i < 16384 * 16384 / 128 / 1024; ++i)
            out.write(reinterpret_cast<const char*>(packets.data()), static_cast<std::streamsize>(packets.size()));
    }
    EXPECT_EQ(in_child([&] {
                  limit_address_space(HEADROOM);
                  std::string report;
                  for (const std::string& file : {path, rle_path}) {
                      TgaImage* image = tga_decode(file.c_str());
                      if (!image) return std::string("no record\n");
                      if (image->status != TGA_ERR_MEMORY)
                          report += file + ": decode status " + std::to_string(image->status) + "\n";
                      if (image->pixels) report += file + ": pixels despite the failure\n";
                      tga_free(image);
                  }
                  return report;
              }),
              "");

#if TEXTUREN_OPENGL
    // The read-back buffer of the largest screenshot, 4 GiB, cannot be had: no
    // file, no number used up. The failure comes before any OpenGL call, so no
    // context is needed. (A build without OpenGL has no screenshots.)
    EXPECT_EQ(in_child([&] {
                  limit_address_space(HEADROOM);
                  snapshot_counter = 5;
                  const std::string prefix = dir + "/shot";
                  std::string report;
                  const int status = tga_screenshot(prefix.c_str(), 0, 0, 32767, 32767);
                  if (status != TGA_ERR_MEMORY) report += "screenshot status " + std::to_string(status) + "\n";
                  if (snapshot_counter != 5) report += "a number was used up\n";
                  if (exists(prefix + "5.tga")) report += "a file was written\n";
                  return report;
              }),
              "");
#endif
}

// The grey bytes take the front of the colour buffer, which then shrinks: the
// conversion needs no memory beside the image, so a 48 MiB colour image converts
// under a limit that leaves no room for a 16 MiB copy.
TEST(Faults, GreyNeedsNoMemoryBesideTheImage) {
    EXPECT_EQ(in_child([&] {
                  constexpr int width = 4096, height = 4096;
                  const std::size_t count = std::size_t{width} * height;
                  auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
                  *image = TgaImage{TGA_OK, 2, 24, width, height, nullptr, {}};
                  image->pixels = static_cast<std::uint8_t*>(std::malloc(count * 3));
                  if (!image->pixels) return std::string("no colour image to start from\n");
                  for (std::size_t i = 0; i < count * 3; i += 3) {
                      image->pixels[i] = 100;
                      image->pixels[i + 1] = 150;
                      image->pixels[i + 2] = 200;
                  }
                  limit_address_space(8 << 20);
                  tga_to_grey(image);
                  std::string report;
                  if (image->bits_per_pixel != 8 || image->image_type != 3)
                      report += "not converted\n";
                  else if (std::count(image->pixels, image->pixels + count, 140) != static_cast<long>(count))
                      report += "wrong grey values\n";
                  tga_free(image);
                  return report;
              }),
              "");
}

// Every combination of the header fields that steer the reader.
std::vector<TgaHeader> hostile_headers() {
    struct ColourMap {
        std::uint8_t type;
        std::uint16_t length;
        std::uint8_t bits;
        std::uint16_t first;
    };
    const std::uint8_t types[] = {0, 1, 2, 3, 9, 10, 11, 255};
    const std::uint8_t depths[] = {0, 1, 7, 8, 15, 16, 24, 32, 255};
    const std::uint16_t sizes[] = {0, 1, 32767, 0x8000, 0xffff};  // the last two arrive negative
    const std::uint8_t id_lengths[] = {0, 255};
    // The body's bytes are 0x55: index 0x55 lies in the fifth map and in the sixth
    // (as its first entry), not in the second; the third cannot fit in the file.
    const ColourMap maps[] = {{0, 0, 0, 0},         {1, 3, 15, 0},  {1, 65535, 32, 0},
                              {255, 65535, 255, 0}, {1, 86, 16, 0}, {1, 2, 24, 0x55}};
    const std::uint8_t descriptors[] = {0x00, 0x20, 0xff};
    std::vector<TgaHeader> headers;
    for (std::uint8_t type : types)
        for (std::uint8_t bits : depths)
            for (std::uint16_t width : sizes)
                for (std::uint16_t height : sizes)
                    for (std::uint8_t id_length : id_lengths)
                        for (const ColourMap& map : maps)
                            for (std::uint8_t descriptor : descriptors) {
                                TgaHeader h;
                                h.image_type = type;
                                h.bits = bits;
                                h.width = width;
                                h.height = height;
                                h.id_length = id_length;
                                h.colour_map_type = map.type;
                                h.colour_map_length = map.length;
                                h.colour_map_bits = map.bits;
                                h.colour_map_first = map.first;
                                h.descriptor = descriptor;
                                headers.push_back(h);
                            }
    return headers;
}

std::string describe(const TgaHeader& h, std::size_t body) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "type %d, depth %d, %dx%d, ID %d, map type %d length %d bits %d first %d, descriptor 0x%02x, %zu "
                  "bytes after the header",
                  h.image_type, h.bits, h.width, h.height, h.id_length, h.colour_map_type, h.colour_map_length,
                  h.colour_map_bits, h.colour_map_first, h.descriptor, body);
    return text;
}

// What is wrong with pixels that tga_load read from `body` bytes of 0x55, or nothing.
// Every byte is read, so that the sanitizer sees a buffer too small.
std::string loaded_pixels_fault(const TgaImage* image, std::size_t body) {
    const std::int64_t size = std::int64_t{image->width} * image->height * (image->bits_per_pixel / 8);
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < size; ++i) sum += image->pixels[i];
    if (size > static_cast<std::int64_t>(body) || sum != 0x55 * size) return "pixels not from the file";
    return "";
}

// The same for tga_decode, whose pixels are its own (expanded from packets and
// maps): what is checked is their form, their number and that each is there.
std::string decoded_pixels_fault(const TgaImage* image, std::size_t body) {
    const int bits = image->bits_per_pixel;
    const std::int64_t count = std::int64_t{image->width} * image->height;
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < count * (bits / 8); ++i) sum += image->pixels[i];
    if (bits != 8 && bits != 24 && bits != 32) return "decoded to " + std::to_string(bits) + " bits";
    if (image->image_type != (bits == 8 ? 3 : 2)) return "decoded to type " + std::to_string(image->image_type);
    // At most 128 pixels for each packet of two bytes the body holds.
    if (count > 64 * static_cast<std::int64_t>(body)) return "decoded more pixels than the file holds";
    if (count > 0 && sum == 0) return "decoded pixels all zero";
    return "";
}

// Reads `path`, which holds `body` bytes of 0x55 after its header, with tga_load
// or tga_decode; says what is wrong with the outcome, or nothing.
std::string read_fault(TgaImage* (*reader)(const char*), const std::string& path, std::size_t body) {
    TgaImage* image = reader(path.c_str());
    const std::string name = reader == tga_load ? "tga_load: " : "tga_decode: ";
    if (!image) return name + "no record";
    std::string fault;
    const int status = image->status;
    if (status != TGA_OK && status != TGA_ERR_TYPE && status != TGA_ERR_COLORMAP && status != TGA_ERR_READ) {
        fault = "status " + std::to_string(status);
    } else if ((image->pixels != nullptr) != (status == TGA_OK)) {
        fault = "pixels do not match the status";
    } else if (status == TGA_OK) {
        fault = reader == tga_load ? loaded_pixels_fault(image, body) : decoded_pixels_fault(image, body);
    }
    tga_free(image);
    return fault.empty() ? fault : name + fault;
}

// Each header as a file with nothing after it and as one with a little, through
// the reader and the decoder: a status, never a crash, and never an attempt to
// allocate more than the file could fill (under the address-space limit that
// attempt would show as TGA_ERR_MEMORY).
TEST(Faults, HostileHeadersGiveAStatus) {
    // Some 130000 files, one after the other: in memory where there is a tmpfs,
    // which is tens of times faster than a disk.
    const std::string path =
        (exists("/dev/shm") ? "/dev/shm" : scratch_dir()) + "/texturen-hostile-" + std::to_string(getpid()) + ".tga";
    const std::vector<TgaHeader> headers = hostile_headers();
    EXPECT_EQ(in_child([&] {
                  limit_address_space(HEADROOM);
                  std::string report;
                  int failures = 0;
                  for (const TgaHeader& h : headers) {
                      for (std::size_t body : {std::size_t{0}, std::size_t{600}}) {
                          write_file(path, tga_bytes(h, Bytes(body, 0x55)));
                          for (const std::string& fault :
                               {read_fault(tga_load, path, body), read_fault(tga_decode, path, body)})
                              if (!fault.empty() && ++failures <= 10) report += fault + ": " + describe(h, body) + "\n";
                      }
                  }
                  return report;
              }),
              "");
    std::remove(path.c_str());
}

// 18 bytes that claim 4 GiB, a few bytes more that claim a 256 KiB colour map,
// and a few run-length packets that claim 4 GiB: loading and decoding them again
// and again must leave the process's peak address space and peak resident memory
// where they were.
TEST(Faults, TinyFileClaimingGigabytesCostsNoMemory) {
    const std::string dir = scratch_dir();
    TgaHeader claims_4_gib;
    claims_4_gib.width = 32767;
    claims_4_gib.height = 32767;
    claims_4_gib.bits = 32;
    TgaHeader claims_colour_map = claims_4_gib;
    claims_colour_map.id_length = 255;
    claims_colour_map.colour_map_type = 1;
    claims_colour_map.colour_map_length = 65535;
    claims_colour_map.colour_map_bits = 32;
    TgaHeader claims_4_gib_in_packets = claims_4_gib;
    claims_4_gib_in_packets.image_type = 10;
    TgaHeader claims_map_and_packets = claims_colour_map;
    claims_map_and_packets.image_type = 9;
    claims_map_and_packets.bits = 16;
    write_file(dir + "/a.tga", tga_bytes(claims_4_gib));
    write_file(dir + "/b.tga", tga_bytes(claims_colour_map, Bytes(300, 1)));
    write_file(dir + "/c.tga", tga_bytes(claims_4_gib_in_packets, Bytes(500, 0xff)));
    write_file(dir + "/d.tga", tga_bytes(claims_map_and_packets, Bytes(300, 0xff)));

    EXPECT_EQ(in_child([&] {
                  // A forked child's peaks start at what it holds at the fork.
                  const long peak_before = status_kib("VmPeak"), resident_before = status_kib("VmHWM");
                  std::string report;
                  for (int i = 0; i < 100; ++i) {
                      for (const char* name : {"/a.tga", "/b.tga"}) {
                          TgaImage* image = tga_load((dir + name).c_str());
                          if (image->status != TGA_ERR_READ)
                              report += std::string(name) + ": status " + std::to_string(image->status) + "\n";
                          tga_free(image);
                      }
                      for (const char* name : {"/a.tga", "/b.tga", "/c.tga", "/d.tga"}) {
                          TgaImage* image = tga_decode((dir + name).c_str());
                          if (image->status != TGA_ERR_READ)
                              report += std::string(name) + ": decode status " + std::to_string(image->status) + "\n";
                          tga_free(image);
                      }
                  }
                  const long peak_growth = status_kib("VmPeak") - peak_before;
                  const long resident_growth = status_kib("VmHWM") - resident_before;
                  std::printf(
                      "200 loads and 400 decodes of files claiming 4 GiB: peak address space +%ld KiB, peak resident "
                      "+%ld KiB\n",
                      peak_growth, resident_growth);
                  if (peak_growth > 8192 || resident_growth > 8192) report += "peak memory grew\n";
                  return report;
              }),
              "");
}

}  // namespace
