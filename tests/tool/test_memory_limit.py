#!/usr/bin/python3
"""tgatool's limit on a picture's decoded pixels (--max-memory), as a user meets
it: small files that declare huge pictures, a bomb of every format tgatool reads
(a PNG of 1-bit palette indices with transparent entries, each index 4 bytes
decoded; a baseline and a progressive JPEG whose frames declare more than their
data holds; a lossless WebP of one colour; a run-length encoded TGA file), each read in a child process of
its own whose peak resident memory (ru_maxrss) is held under a generous bound;
the limit's edges, its refusals' sentences, and its option's spelling.

    test_memory_limit.py TGATOOL [--sanitized] [unittest arguments]

--sanitized: tgatool is built with the address sanitizer, under which a limit
on the address space cannot be set (its shadow memory is reserved at start).
"""

import io
import os
import resource
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from PIL import Image

TGATOOL = ""
SANITIZED = False
# Far above what reading a header, or refusing a picture from it, takes; far
# below what any of the pictures declared here would.
PEAK_BOUND = 100 << 20
HINT = "tgatool takes at most %s of pixels a picture, which --max-memory SIZE raises"


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bomb(side=32767):
    """`side` x `side` 1-bit indices, all 0, into a palette whose first entry is
    transparent: some 130 KB for 32767, 4 bytes a pixel decoded."""
    deflate = zlib.compressobj(9)
    row = b"\0" * (1 + (side + 7) // 8)
    data = b"".join(deflate.compress(row) for _ in range(side)) + deflate.flush()
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 3, 0, 0, 0)) +
            png_chunk(b"PLTE", b"\0\0\0\xff\xff\xff") + png_chunk(b"tRNS", b"\0") + png_chunk(b"IDAT", data) +
            png_chunk(b"IEND", b""))


def jpeg_bomb(side=32767, progressive=False):
    """A 16 x 16 JPEG, baseline or progressive, whose frame declares `side` x `side`."""
    out = io.BytesIO()
    Image.new("RGB", (16, 16), (200, 40, 90)).save(out, "JPEG", quality=90, progressive=progressive)
    data = out.getvalue()
    sof = data.index(b"\xff\xc2" if progressive else b"\xff\xc0")
    return data[:sof + 5] + struct.pack(">HH", side, side) + data[sof + 9:]


def webp_bomb(side=16383):
    """A lossless WebP of one colour, whose pixels take no bits, declaring `side` x `side`."""
    out = io.BytesIO()
    Image.new("RGBA", (64, 64), (10, 200, 30, 255)).save(out, "WEBP", lossless=True)
    data = out.getvalue()
    assert data[12:16] == b"VP8L", data[:16]
    bits = struct.unpack("<I", data[21:25])[0] & ~((1 << 28) - 1) | (side - 1) | (side - 1) << 14
    return data[:21] + struct.pack("<I", bits) + data[25:]


def tga_bomb(side=16384):
    """A run-length encoded 32-bit TGA file of `side` x `side` pixels of one
    colour: 5 bytes for every 128 of them, 1 GiB decoded for 16384."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, side, side, 32, 8)
    return header + b"\xff\x10\x20\x30\x40" * (side * side // 128)


def tga_file(width, height, bits):
    """An uncompressed TGA file of one colour."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, bits, 8 if bits == 32 else 0)
    return header + bytes(range(1, bits // 8 + 1)) * (width * height)


def measured(arguments, cwd, address_space=None):
    """Runs tgatool with `arguments`: (exit status, stdout, stderr, peak resident
    bytes), under a limit on its address space when one is given."""
    def limit():
        if address_space:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen([TGATOOL] + arguments, cwd=cwd, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                 preexec_fn=limit)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return child.returncode, out.read().decode(), err.read().decode(), usage.ru_maxrss * 1024


class Bombs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="texturen-memory-")
        cls.bombs = {"bomb.png": png_bomb(), "bomb.jpg": jpeg_bomb(), "bomb-progressive.jpg": jpeg_bomb(
            progressive=True), "bomb.webp": webp_bomb(), "bomb.tga": tga_bomb()}
        for name, data in cls.bombs.items():
            with open(os.path.join(cls.dir, name), "wb") as out:
                out.write(data)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", cls.dir])

    def run_tool(self, arguments, address_space=None):
        status, out, err, peak = measured(arguments, self.dir, address_space)
        # The TGA bomb's own bytes are read whole, as every file is.
        self.assertLess(peak, PEAK_BOUND + len(self.bombs["bomb.tga"]), (arguments, peak))
        return status, out, err

    def test_a_bomb_is_refused_from_its_header_in_a_sentence_that_names_the_option(self):
        # (The JPEGs are refused before: their data cannot hold them.)
        declared = {"bomb.png": (32767, 32767, 4), "bomb.webp": (16383, 16383, 3), "bomb.tga": (16384, 16384, 4)}
        for name, (width, height, pixel_bytes) in declared.items():
            kind = {"png": "the PNG picture's", "jpg": "the JPEG picture's", "webp": "the WebP picture's",
                    "tga": "the picture's"}[name.rsplit(".", 1)[1]]
            reason = "%s %d x %d pixels take %d bytes decoded, more than the 536870912 allowed: %s" % (
                kind, width, height, width * height * pixel_bytes, HINT % "512 MiB")
            for command in (["convert", "--rle"], ["copy"], ["grey"], ["reflect"]):
                with self.subTest(name=name, command=command[0]):
                    status, _, err = self.run_tool(command + [name, "out.tga"])
                    self.assertEqual(status, 1)
                    self.assertEqual(err, "tgatool: %s: %s\n" % (name, reason))
                    self.assertFalse(os.path.exists(os.path.join(self.dir, "out.tga")))
            with self.subTest(name=name, command="convert --to"):
                os.makedirs(os.path.join(self.dir, "to"), exist_ok=True)
                status, _, err = self.run_tool(["convert", name, "--to", "to", "-j", "2"])
                self.assertEqual(status, 1)
                self.assertIn("tgatool: %s: %s\n" % (name, reason), err)
            with self.subTest(name=name, command="info"):
                status, out, err = self.run_tool(["info", name])
                self.assertEqual(status, 1)
                self.assertIn("  reason           %s\n" % reason, out)

    def test_info_reads_a_pictures_header_alone_however_large_it_declares(self):
        # Allowed its 4 GiB, the PNG is described, never decoded.
        status, out, _ = self.run_tool(["info", "--max-memory", "8G", "bomb.png"])
        self.assertEqual(status, 1)
        self.assertIn("  stored as        a palette of colours with alpha, 1-bit indices\n"
                      "  read as          32-bit colour with alpha, 32767 x 32767\n", out)
        status, out, _ = self.run_tool(["info", "--max-memory=2G", "bomb.webp"])
        self.assertIn("  read as          24-bit colour, 16383 x 16383\n", out)
        status, out, _ = self.run_tool(["info", "--json", "--max-memory", "4G", "bomb.png"])
        self.assertIn('"read":true,"read_bits_per_pixel":32,"read_width":32767,"read_height":32767', out)

    def test_a_jpeg_that_declares_more_than_its_data_holds_is_refused_before_anything_is_reserved(self):
        # Allowed what they declare, and under an address space far smaller, the
        # JPEGs are refused for their data, from their headers, by info too.
        address_space = None if SANITIZED else 1 << 30
        for name in ("bomb.jpg", "bomb-progressive.jpg"):
            reason = "the JPEG file of %d bytes is too short to hold its 32767 x 32767 pixels" % len(self.bombs[name])
            for command in (["copy", "--max-memory", "4G", name, "out.tga"], ["convert", name, "out.tga"]):
                with self.subTest(name=name, command=command):
                    status, _, err = self.run_tool(command, address_space)
                    self.assertEqual(status, 1)
                    self.assertEqual(err, "tgatool: %s: %s\n" % (name, reason))
            with self.subTest(name=name, command="info"):
                status, out, _ = self.run_tool(["info", name], address_space)
                self.assertIn("  reason           %s\n" % reason, out)


class Limit(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="texturen-memory-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])
        with open(os.path.join(self.dir, "in.tga"), "wb") as out:
            out.write(tga_file(7, 5, 24))
        Image.new("RGBA", (7, 5), (1, 2, 3, 4)).save(os.path.join(self.dir, "in.png"))

    def tool(self, *arguments):
        done = subprocess.run([TGATOOL] + list(arguments), cwd=self.dir, capture_output=True, text=True)
        return done.returncode, done.stderr

    def test_a_picture_of_exactly_the_limit_is_read_and_one_byte_more_is_refused(self):
        # 7 x 5 pixels of 3 bytes (the TGA file) and of 4 (the PNG with alpha).
        for name, size, kind in (("in.tga", 105, "the picture's"), ("in.png", 140, "the PNG picture's")):
            with self.subTest(name=name):
                self.assertEqual(self.tool("copy", "--max-memory", str(size), name, "out.tga"), (0, ""))
                status, err = self.tool("copy", "--max-memory=%d" % (size - 1), name, "out2.tga")
                self.assertEqual(status, 1)
                self.assertEqual(err, "tgatool: %s: %s 7 x 5 pixels take %d bytes decoded, more than the %d "
                                      "allowed: %s\n" % (name, kind, size, size - 1, HINT % ("%d bytes" % (size - 1))))
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out2.tga")))
        # Units of 1024, in any case, with or without "iB".
        for size in ("1K", "1k", "1KiB", "1KB", "2M", "1g", "1T"):
            with self.subTest(size=size):
                self.assertEqual(self.tool("convert", "--max-memory", size, "in.tga", "out.tga"), (0, ""))

    def test_a_size_that_is_none_is_a_usage_error_and_sample_takes_no_limit(self):
        for size in ("0", "lots", "1X", "-1", "", "1.5G", "99999999999T"):
            with self.subTest(size=size):
                status, err = self.tool("copy", "--max-memory", size, "in.tga", "out.tga")
                self.assertEqual(status, 2)
                self.assertTrue(err.startswith("tgatool: copy: --max-memory takes a size such as 2G or 1536M "
                                               "(bytes, or K, M, G or T of them), not '%s'\n" % size), err)
        status, err = self.tool("copy", "in.tga", "out.tga", "--max-memory")
        self.assertEqual(status, 2)
        self.assertTrue(err.startswith("tgatool: copy: --max-memory needs a value\n"), err)
        status, err = self.tool("sample", "--max-memory", "1G", "out.tga")
        self.assertEqual(status, 2)
        self.assertTrue(err.startswith("tgatool: sample: unknown option '--max-memory'"), err)


if __name__ == "__main__":
    TGATOOL = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and sys.argv[1] == "--sanitized":
        SANITIZED = True
        sys.argv.pop(1)
    unittest.main()
