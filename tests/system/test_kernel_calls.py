#!/usr/bin/python3
"""What tga_decode asks of the kernel about the file it reads, watched with
strace: a small file (up to 96 KiB) is opened, asked its size once, read whole
with one read and closed; a larger one is asked its size once too, read in large
pieces, and only a 32-bit picture's footer is read apart (pread). Nothing asks
again for what opening the file told (no second fstat, no lseek for a position
the decoder knows). A pipe, which cannot be asked its size, is read to its end
and nothing else, and gives what the file gives, the extension area's word on
alpha included.

    test_kernel_calls.py DECODE_ONCE [unittest arguments]
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

from PIL import Image

DECODE_ONCE = ""

CALL = re.compile(r"^(?:\d+ +)?(\w+)\((.*)$")
# The C library's names for asking a descriptor its size and kind.
FSTAT = {"fstat": "fstat", "newfstatat": "fstat", "statx": "fstat", "fstat64": "fstat"}


def picture(width, height, mode):
    """Every pixel different from its neighbours, in no order a run could take."""
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 7 + y * 13) % 256, (x * x + y) % 256, (x ^ y) % 256) for y in range(height)
                   for x in range(width)])
    if mode == "RGBA":
        image.putalpha(Image.new("L", (width, height), 200))
    return image.convert(mode)


def without_alpha(path):
    """The file with Pillow's footer replaced by an extension area whose
    attributes type says there is no alpha (0), and a footer that points at it;
    its descriptor counts no alpha bits, which would otherwise win."""
    with open(path, "rb") as f:
        data = bytearray(f.read()[:-26])
    data[17] &= 0xF0
    area = bytearray(495)
    area[0:2] = struct.pack("<H", 495)
    with open(path, "wb") as f:
        f.write(data + bytes(area) + struct.pack("<II", len(data), 0) + b"TRUEVISION-XFILE.\0")


def calls_on_the_file(path, log):
    """The calls strace logged for `path`, from opening it to closing it: the
    opening and every call on its descriptor, by plain names (open, fstat, fcntl,
    read, pread, close, ...)."""
    calls, descriptor = [], None
    for line in log.splitlines():
        match = CALL.match(line)
        if not match:
            continue
        name, rest = match.groups()
        if descriptor is None:
            if name in ("openat", "open") and '"%s"' % path in rest:
                descriptor = rest.rsplit("=", 1)[1].strip()
                calls.append("open")
            continue
        first = re.match(r"(\w+)[,)]", rest)
        if first and first.group(1) == descriptor:
            calls.append(FSTAT.get(name, "pread" if name == "pread64" else name))
            if name == "close":
                break
    return calls


class KernelCalls(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def save(self, name, image, **options):
        path = os.path.join(self.directory.name, name)
        image.save(path, **options)
        return path

    def decode(self, path):
        log = os.path.join(self.directory.name, "strace.log")
        # The leak checker of a sanitizer build cannot run under strace (ptrace).
        environment = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        result = subprocess.run(["strace", "-qq", "-o", log, "-e", "trace=desc,file", DECODE_ONCE, path],
                                capture_output=True, text=True, check=True, env=environment)
        with open(log) as f:
            return result.stdout, calls_on_the_file(path, f.read())

    def test_small_file_is_opened_sized_read_once_and_closed(self):
        for name, image, options in [
            ("rle24.tga", picture(61, 47, "RGB"), {"compression": "tga_rle"}),
            ("mapped.tga", picture(61, 47, "RGB").quantize(200), {}),
            ("plain32.tga", picture(61, 47, "RGBA"), {}),
        ]:
            with self.subTest(name):
                path = self.save(name, image, **options)
                self.assertLess(os.path.getsize(path), 96 * 1024)
                out, calls = self.decode(path)
                self.assertTrue(out.startswith("status 0 "), out)
                self.assertEqual(calls, ["open", "fstat", "read", "close"])

    def test_large_file_is_sized_once_and_read_in_pieces(self):
        for name, image, options, footer_reads in [
            ("rle24.tga", picture(401, 303, "RGB"), {"compression": "tga_rle"}, 0),
            ("plain24.tga", picture(401, 303, "RGB"), {}, 0),
            ("rle32.tga", picture(401, 303, "RGBA"), {"compression": "tga_rle"}, 1),
        ]:
            with self.subTest(name):
                path = self.save(name, image, **options)
                self.assertGreater(os.path.getsize(path), 96 * 1024)
                out, calls = self.decode(path)
                self.assertTrue(out.startswith("status 0 "), out)
                # The stream over the descriptor asks its mode once (fdopen).
                self.assertEqual(calls[:3], ["open", "fstat", "fcntl"])
                self.assertEqual(calls[-1], "close")
                middle = calls[3:-1]
                self.assertEqual(middle.count("pread"), footer_reads, calls)
                self.assertEqual(set(middle) - {"read", "pread"}, set(), calls)
                self.assertGreater(middle.count("read"), 1, calls)

    def test_pipe_is_read_to_its_end_and_gives_the_files_pixels(self):
        for name, image, options, bits in [
            ("rle32.tga", picture(401, 303, "RGBA"), {"compression": "tga_rle"}, 32),
            ("no-alpha32.tga", picture(401, 303, "RGBA"), {}, 24),
            ("plain24.tga", picture(401, 303, "RGB"), {}, 24),
            ("mapped.tga", picture(61, 47, "RGB").quantize(200), {}, 24),
        ]:
            with self.subTest(name):
                path = self.save(name, image, **options)
                if name.startswith("no-alpha"):
                    without_alpha(path)
                pipe = os.path.join(self.directory.name, name + ".pipe")
                os.mkfifo(pipe)

                def feed():
                    try:
                        with open(pipe, "wb") as writer, open(path, "rb") as reader:
                            writer.write(reader.read())
                    except BrokenPipeError:
                        pass  # the decoder stopped reading: its output tells

                feeder = threading.Thread(target=feed, daemon=True)
                feeder.start()
                try:
                    through_pipe, calls = self.decode(pipe)
                finally:
                    # A decoder that never opened the pipe leaves the feeder waiting
                    # for a reader: this one lets it go.
                    if feeder.is_alive():
                        os.close(os.open(pipe, os.O_RDONLY | os.O_NONBLOCK))
                    feeder.join()
                from_file = subprocess.run([DECODE_ONCE, path], capture_output=True, text=True, check=True).stdout
                self.assertTrue(from_file.startswith("status 0 "), from_file)
                self.assertIn(" bits %d " % bits, from_file)
                self.assertEqual(through_pipe, from_file)
                # Asked its kind once, then only read (to its end: the footer
                # counted above), and closed.
                self.assertEqual(calls[:2], ["open", "fstat"], calls)
                self.assertEqual(calls[-1], "close", calls)
                self.assertEqual(set(calls[2:-1]), {"read"}, calls)


if __name__ == "__main__":
    DECODE_ONCE = sys.argv.pop(1)
    unittest.main()
