// Faults of memory that runs out (an address-space limit in a forked child):
// allocations that fail are a status, the writer and the grey conversion need
// little memory beside the picture, and tiny files claiming gigabytes cost none.

#include "fault_child.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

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
