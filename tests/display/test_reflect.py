#!/usr/bin/python3
"""tgatool reflect as a user meets it: a photo or a panorama made into the sphere
map of the viewer's scene, judged on the frames texturen draws of it (on an X
server of the test's own, as test_program.py runs it), and the command's
refusals, judged against those of tgatool copy.

    test_reflect.py TEXTUREN TGATOOL [unittest arguments, e.g. ReflectTool]

Pictures are written by Pillow, which writes TGA files the right way up.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

import program_driver
from program_driver import is_ground, is_sky, show_texture, tga_file

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TGATOOL = ""

RED, GREEN, BLUE, YELLOW = (220, 40, 40), (40, 200, 40), (40, 60, 230), (240, 220, 40)
SKY, GROUND = (40, 120, 240), (60, 170, 60)


def kind(pixel):
    """The quarter colour a lit pixel shows, or None. The scene's light is pale
    yellow and passes little blue, so each test colour keeps its own order of
    channels on the teapot."""
    red, green, blue = pixel
    if blue > red + 40 and blue > green + 40:
        return BLUE
    if red > green + 50 and red > blue + 50:
        return RED
    if green > red + 40 and green > blue + 30:
        return GREEN
    if red > blue + 80 and green > blue + 80 and abs(red - green) < 60:
        return YELLOW
    return None


def shares(part):
    counts = {}
    for pixel in part.getdata():
        counts[kind(pixel)] = counts.get(kind(pixel), 0) + 1
    total = sum(counts.values())
    return {colour: count / total for colour, count in counts.items()}


def body_region(frame, top, bottom, side):
    """Part of the teapot's front as the camera sees it: rows from `top` to
    `bottom` (shares of the drawn teapot's height, lid included), the left or
    the right fifth of its width beside the middle (clear of spout and handle)."""
    left, upper, right, lower = frame.getbbox()
    width, height, middle = right - left, lower - upper, (left + right) // 2
    columns = (middle - int(0.2 * width), middle - 5) if side == "left" else (middle + 5, middle + int(0.2 * width))
    return frame.crop((columns[0], upper + int(top * height), columns[1], upper + int(bottom * height)))


def save_tga(picture, path):
    picture.save(path, compression=None)


def run(*arguments):
    return subprocess.run([TGATOOL] + list(arguments), stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


class Scratch(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name

    def path(self, name):
        return os.path.join(self.dir, name)

    def reflect(self, picture, *options):
        """The map tgatool reflect makes of `picture` (a Pillow image), as bytes."""
        save_tga(picture, self.path("in.tga"))
        result = run("reflect", *options, self.path("in.tga"), self.path("map.tga"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout + result.stderr, b"")
        with open(self.path("map.tga"), "rb") as made:
            return made.read()


class ReflectedFrames(Scratch):
    """What the viewer draws of the maps: the photo upright and not mirrored on the
    body's front, a panorama's sky above and its ground below."""

    def show(self, texture_bytes):
        return show_texture(self, texture_bytes)

    def test_four_quarters_show_in_the_matching_quarters_of_the_body(self):
        # Wider than high, odd, and each quarter its own colour: a flip or a mirror
        # shows at once.
        photo = Image.new("RGB", (301, 200))
        for box, colour in (((0, 0, 150, 100), RED), ((150, 0, 301, 100), GREEN),
                            ((0, 100, 150, 200), BLUE), ((150, 100, 301, 200), YELLOW)):
            photo.paste(colour, box)
        frame = self.show(self.reflect(photo))
        # The photo's top on the body's upper front, its bottom down to about the
        # camera's height, where the front folds over (the front below shows the
        # photo again, upside down).
        for (top, bottom), side, colour in (((0.15, 0.28), "left", RED), ((0.15, 0.28), "right", GREEN),
                                            ((0.36, 0.5), "left", BLUE), ((0.36, 0.5), "right", YELLOW)):
            with self.subTest(side=side, top=top):
                seen = shares(body_region(frame, top, bottom, side))
                self.assertGreater(seen.get(colour, 0), 0.5, seen)
                others = [share for other, share in seen.items() if other not in (colour, None)]
                self.assertGreater(seen.get(colour, 0), 3 * max(others, default=0), seen)

    def test_panorama_shows_its_sky_above_and_its_ground_below(self):
        panorama = Image.new("RGB", (512, 256), SKY)
        panorama.paste(GROUND, (0, 128, 512, 256))
        frame = self.show(self.reflect(panorama, "--panorama"))
        for side in ("left", "right"):
            with self.subTest(side):
                upper = list(body_region(frame, 0.15, 0.35, side).getdata())
                lower = list(body_region(frame, 0.8, 0.9, side).getdata())
                self.assertGreater(sum(map(is_sky, upper)) / len(upper), 0.6)
                self.assertLess(sum(map(is_ground, upper)) / len(upper), 0.1)
                self.assertGreater(sum(map(is_ground, lower)) / len(lower), 0.6)
                self.assertLess(sum(map(is_sky, lower)) / len(lower), 0.1)

    def test_panorama_is_reversed_left_for_right_as_a_mirror_reverses_it(self):
        # Its middle lies behind the camera: turned round to face it, a person has
        # its left half on their left, which the teapot's front shows on its right.
        panorama = Image.new("RGB", (512, 256), RED)
        panorama.paste(GREEN, (256, 0, 512, 256))
        frame = self.show(self.reflect(panorama, "--panorama"))
        for side, colour in (("left", GREEN), ("right", RED)):
            with self.subTest(side):
                seen = shares(body_region(frame, 0.2, 0.6, side))
                self.assertGreater(seen.get(colour, 0), 0.6, seen)


def pixels_of(tga_bytes):
    """Width, height and the pixel bytes of an uncompressed 24-bit file the
    module wrote (no ID field, no colour map)."""
    width, height = struct.unpack("<HH", tga_bytes[12:16])
    return width, height, tga_bytes[18:18 + 3 * width * height]


class ReflectTool(Scratch):
    """The map's form, grey in grey out, and refusals as tgatool copy makes them."""

    def test_maps_are_square_24_bit_files_the_viewer_takes_of_the_size_asked(self):
        photo = Image.new("RGB", (37, 11), RED)
        for options, size in (((), 512), (("--size", "64"), 64), (("--panorama", "--size", "128"), 128)):
            with self.subTest(options=options):
                made = self.reflect(photo, *options)
                self.assertEqual(made[2], 2)  # uncompressed true-colour
                self.assertEqual(made[16], 24)
                self.assertEqual(made[17] & 0x30, 0)  # bottom row first
                self.assertEqual(pixels_of(made)[:2], (size, size))
                self.assertEqual(len(made), 18 + 3 * size * size)
                info = subprocess.run([TGATOOL, "info", self.path("map.tga")], capture_output=True)
                self.assertEqual(info.returncode, 0, info.stdout.decode())

    def test_a_grey_picture_gives_a_grey_map(self):
        # One grey everywhere comes out exactly as that grey in a panorama's map,
        # and in a photo's where the photo shows; a grey gradient as greys, from an
        # 8-bit grey-scale file and from a 24-bit one.
        flat = Image.new("L", (40, 30), 128)
        gradient = Image.new("L", (61, 23))
        gradient.putdata([(7 * x + 11 * y) % 256 for y in range(23) for x in range(61)])
        for name, picture in (("flat 8-bit", flat), ("gradient 8-bit", gradient),
                              ("gradient 24-bit", gradient.convert("RGB"))):
            for options in ((), ("--panorama",)):
                with self.subTest(name, options=options):
                    _, _, pixels = pixels_of(self.reflect(picture, "--size", "64", *options))
                    blue, green, red = pixels[0::3], pixels[1::3], pixels[2::3]
                    self.assertEqual(red, green)
                    self.assertEqual(green, blue)
                    if picture is flat and options:
                        self.assertEqual(set(red), {128})
                    elif picture is flat:
                        # The photo itself, and a surround a shade darker.
                        self.assertEqual(max(red), 128)
                        self.assertGreaterEqual(min(red), int(0.6 * 128))

    def test_scripts_run_refuses_wrong_command_lines_before_building(self):
        # --as-is and --panorama name the picture they are for; no other option.
        for arguments in (["--as-is"], ["--panorama"], ["--mirror", "photo.jpg"], ["a.jpg", "b.jpg"],
                          ["--as-is", "a.jpg", "b.jpg"]):
            with self.subTest(arguments):
                result = subprocess.run([os.path.join(ROOT, "scripts", "run")] + arguments, cwd=self.dir,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"usage: scripts/run [--as-is | --panorama] [PICTURE]", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_written_over_its_input_the_input_is_replaced(self):
        save_tga(Image.new("RGB", (20, 10), BLUE), self.path("photo.tga"))
        result = run("reflect", "--size", "64", self.path("photo.tga"), self.path("photo.tga"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with open(self.path("photo.tga"), "rb") as made:
            self.assertEqual(pixels_of(made.read())[:2], (64, 64))

    def test_refused_files_are_refused_as_copy_refuses_them_and_nothing_is_written(self):
        with open(self.path("text.tga"), "wb") as out:
            out.write(b"not a picture at all, but long enough for a header\n")
        with open(self.path("short.tga"), "wb") as out:
            out.write(tga_file(2, 10, 10, 24, bytes(30)))
        os.mkdir(self.path("directory.tga"))
        for name in ("text.tga", "short.tga", "directory.tga", "missing.tga"):
            for options in ((), ("--panorama",)):
                with self.subTest(name, options=options):
                    source, out = self.path(name), self.path("out.tga")
                    copy = run("copy", source, out)
                    self.assertEqual(copy.returncode, 1)
                    self.assertFalse(os.path.exists(out))
                    result = run("reflect", *options, source, out)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr, copy.stderr)
                    self.assertTrue(result.stderr.startswith(b"tgatool: " + source.encode() + b": "), result.stderr)
                    self.assertFalse(os.path.exists(out))

    def test_an_empty_picture_is_refused_as_nothing_to_reflect(self):
        # copy writes an empty picture as it is; a sphere map of nothing would be
        # a black teapot, which is not what anyone asks for.
        source, out = self.path("empty.tga"), self.path("out.tga")
        for width, height in ((0, 5), (5, 0)):
            with open(source, "wb") as empty:
                empty.write(tga_file(2, width, height, 24))
            for options in ((), ("--panorama",)):
                with self.subTest(width=width, options=options):
                    result = run("reflect", *options, source, out)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr, b"tgatool: " + source.encode() +
                                     b": the picture holds no pixels, so there is nothing to reflect\n")
                    self.assertFalse(os.path.exists(out))

    def test_usage_errors_exit_with_2_and_do_nothing(self):
        save_tga(Image.new("RGB", (8, 8), RED), self.path("in.tga"))
        source, out = self.path("in.tga"), self.path("out.tga")
        cases = {
            "not a power of two": ["--size", "100", source, out],
            "too small": ["--size", "32", source, out],
            "too large": ["--size", "4096", source, out],
            "not a number": ["--size", "big", source, out],
            "negative": ["--size", "-512", source, out],
            "no value": [source, out, "--size"],
            "unknown option": ["--mirror", source, out],
            "one file": [source],
            "three files": [source, out, out],
        }
        for name, arguments in cases.items():
            with self.subTest(name):
                result = run("reflect", *arguments)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.startswith(b"tgatool: "), result.stderr)
                self.assertIn(b"Usage: tgatool reflect", result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_help_names_the_command_and_its_options(self):
        tool = run("--help")
        self.assertIn(b"reflect [--panorama] [--size N] IN OUT", tool.stdout)
        command = run("reflect", "--help")
        self.assertEqual(command.returncode, 0)
        for word in (b"--panorama", b"--size N", b"default 512"):
            self.assertIn(word, command.stdout)


if __name__ == "__main__":
    program_driver.TEXTUREN, TGATOOL = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
