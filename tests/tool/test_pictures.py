#!/usr/bin/python3
"""Pictures made into textures the way scripts/run makes them ('tgatool show
--as-is', with a stand-in viewer that keeps the texture it is given) and the way
the README tells a reader to, each result checked against Pillow's decode of the
original. Pillow reads and writes TGA files the right way up; ImageMagick 6 does
not (it writes rows top first while declaring them bottom first, and reads them
the same wrong way), so ImageMagick is never the judge here. Pictures of a
format this tgatool does not read yet are skipped, saying so.

    test_pictures.py TGATOOL [unittest arguments]
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops, ImageDraw, ImageStat

from show_driver import Shows, tgatool_reads

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TGATOOL = ""


def asymmetric_picture(width, height, mode="RGB"):
    """Sky over ground with a red sun top left and a white post on the right,
    every row and column different: a flip or a mirror shows at once."""
    picture = Image.new("RGB", (width, height))
    pixels = picture.load()
    for y in range(height):
        for x in range(width):
            pixels[x, y] = (40 + 150 * x // width, 140 - 100 * y // height, 230) if y < height * 0.55 else (
                90, 170 - 80 * x // width, 60 + 100 * y // height)
    draw = ImageDraw.Draw(picture)
    draw.ellipse((width * 0.08, height * 0.08, width * 0.25, height * 0.3), fill=(255, 0, 0))
    draw.rectangle((width * 0.8, height * 0.2, width * 0.85, height * 0.9), fill=(255, 255, 255))
    return picture.convert(mode)


def difference(a, b):
    """The mean absolute difference per channel, 0 to 255."""
    return max(ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB"))).mean)


def header(path):
    with open(path, "rb") as made:
        return made.read(18)


class Checks(unittest.TestCase):
    def assert_same_picture(self, expected, made_path, tolerance):
        """The made file decodes to `expected` within `tolerance`, and not its flip
        or its mirror: those are further off."""
        made = Image.open(made_path)
        self.assertEqual(made.size, expected.size)
        off = difference(expected, made)
        self.assertLessEqual(off, tolerance)
        for turned in (Image.FLIP_TOP_BOTTOM, Image.FLIP_LEFT_RIGHT):
            self.assertGreater(difference(expected.transpose(turned), made), off + 10)

    def assert_viewer_takes(self, path):
        info = subprocess.run([TGATOOL, "info", path], capture_output=True, text=True)
        self.assertEqual(info.returncode, 0, info.stdout + info.stderr)


class ShowAsIs(Checks):
    """tgatool show --as-is PICTURE, as scripts/run --as-is runs it."""

    def setUp(self):
        self.shows = Shows(self, TGATOOL)
        self.dir = self.shows.dir

    def make(self, picture_name):
        run = self.shows.run("--as-is", os.path.join(self.dir, picture_name))
        self.assertEqual(self.shows.left_behind(), [])
        return run

    def made(self, picture_name):
        run = self.make(picture_name)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_viewer_takes(run.texture)
        # The module's own layout, as tgatool copy writes it.
        self.assertEqual(header(run.texture)[0], 0, "no image ID")
        self.assertEqual(header(run.texture)[17] & 0x20, 0, "bottom row first")
        return run.texture

    def save(self, picture, name, **options):
        picture.save(os.path.join(self.dir, name), **options)
        return name

    def skip_unread(self, name):
        extension = name.rsplit(".", 1)[1]
        if extension != "tga" and not tgatool_reads(TGATOOL, extension):
            self.skipTest("this tgatool reads no %s pictures yet" % extension)

    def test_lossless_pictures_come_out_exact_and_the_right_way_up(self):
        picture = asymmetric_picture(37, 23)
        transparent = picture.convert("RGBA")
        transparent.putpixel((0, 0), (10, 20, 30, 0))
        transparent.putpixel((36, 22), (200, 100, 50, 128))
        over_white = Image.alpha_composite(Image.new("RGBA", picture.size, "white"), transparent).convert("RGB")
        cases = {
            "PNG": (self.save(picture, "p.png"), picture),
            "PNG, grey": (self.save(picture.convert("L"), "g.png"), picture.convert("L")),
            "PNG, 16 colours": (self.save(picture.quantize(16), "q.png"), picture.quantize(16)),
            "PNG, transparent corner turns white": (self.save(transparent, "a.png"), over_white),
            "TGA, bottom row first": (self.save(picture, "b.tga"), picture),
            "TGA, top row first": (self.save(picture, "t.tga", orientation=1), picture),
            "TGA, 32-bit": (self.save(picture.convert("RGBA"), "c.tga"), picture),
            "TGA, 32-bit, transparent corner turns white": (self.save(transparent, "w.tga"), over_white),
            "TGA, grey": (self.save(picture.convert("L"), "l.tga"), picture.convert("L")),
        }
        for name, (file_name, expected) in cases.items():
            with self.subTest(name):
                self.skip_unread(file_name)
                self.assert_same_picture(expected, self.made(file_name), 0)

    def test_grey_stays_grey(self):
        self.save(asymmetric_picture(37, 23).convert("L"), "l.tga")
        self.assertEqual(header(self.made("l.tga"))[16], 8)

    def test_jpeg_comes_out_as_pillow_decodes_it(self):
        self.save(asymmetric_picture(300, 200), "photo.jpg", quality=90)
        self.skip_unread("photo.jpg")
        # Two decoders of one JPEG file may differ by a level here and there.
        self.assert_same_picture(Image.open(os.path.join(self.dir, "photo.jpg")), self.made("photo.jpg"), 1.5)

    def test_large_pictures_shrink_to_1024_on_the_longer_side(self):
        # Each new pixel the mean of the old ones it covers: Pillow's box filter
        # takes whole old pixels instead of their shares, so the two agree within
        # a level; the sharper Lanczos within a few, but for a few rows.
        for name, size, shrunk, tolerance in (
                ("wide.png", (1500, 700), (1024, 478), 3), ("wide.tga", (1501, 699), (1024, 477), 3),
                ("tall.tga", (300, 2000), (154, 1024), 3), ("thin.tga", (3000, 6), (1024, 2), None)):
            with self.subTest(name):
                self.skip_unread(name)
                picture = asymmetric_picture(*size)
                self.save(picture, name)
                made = self.made(name)
                self.assert_same_picture(picture.resize(shrunk, Image.BOX), made, 1)
                if tolerance:
                    self.assert_same_picture(picture.resize(shrunk, Image.LANCZOS), made, tolerance)

    def test_tga_files_the_module_cannot_read_are_refused_or_shown_right(self):
        # tgatool decides: a file it refuses gives no texture and says why; one
        # it takes must come out as the picture.
        picture = asymmetric_picture(21, 13)
        for name, options in (("rle.tga", {"compression": "tga_rle"}), ("mapped.tga", {})):
            with self.subTest(name):
                source = picture.quantize(16) if name == "mapped.tga" else picture
                self.save(source, name, **options)
                run = self.make(name)
                if run.returncode == 0:
                    self.assert_viewer_takes(run.texture)
                    self.assert_same_picture(source, run.texture, 0)
                else:
                    self.assertFalse(run.viewer_ran)
                    self.assertIn("tgatool: ", run.stderr)

    def test_what_is_no_picture_gives_no_texture_and_says_so(self):
        with open(os.path.join(self.dir, "notes.png"), "w") as notes:
            notes.write("not a picture\n")
        run = self.make("notes.png")
        self.assertNotEqual(run.returncode, 0)
        self.assertFalse(run.viewer_ran)
        self.assertIn("tgatool: " + os.path.join(self.dir, "notes.png"), run.stderr)

    def test_pictures_no_reader_here_takes_are_told_by_their_signature(self):
        # netpbm and GIF, which scripts/run once took through ImageMagick.
        picture = asymmetric_picture(21, 13)
        for name, format_name in (("p.ppm", "PPM"), ("p.gif", "GIF")):
            with self.subTest(name):
                self.save(picture, name)
                run = self.make(name)
                if run.returncode == 0:
                    self.assert_same_picture(picture, run.texture, 0 if format_name == "PPM" else 40)
                else:
                    self.assertFalse(run.viewer_ran)
                    self.assertIn("is a %s picture, not a TGA file" % format_name, run.stderr)


def indented_commands(page, heading, first_word):
    """The commands of a page's section that begin with `first_word`, as a reader
    copies them: indented lines, with their continuation lines, without the
    comment after them."""
    with open(os.path.join(ROOT, page)) as text:
        section = text.read().split(heading, 1)[1].split("\n## ", 1)[0]
    commands, current = [], ""
    for line in section.splitlines():
        if not line.startswith("    "):
            current = ""
            continue
        current += line.strip()
        if current.endswith("\\"):
            current = current[:-1]
            continue
        if current.startswith(first_word + " "):
            commands.append(current.split("  #", 1)[0].strip())
        current = ""
    return commands


def readme_commands():
    """The tgatool commands of the README's section on your own texture."""
    return indented_commands("README.md", "## Your own texture", "tgatool")


def by_hand_commands():
    """The ImageMagick commands of docs/textures.md's texture made by hand."""
    return indented_commands(os.path.join("docs", "textures.md"), "## Making a texture by hand", "convert")


class Recipe(Checks):
    def run_recipe(self, command, photo, name="photo.jpg", **options):
        """Pillow's decode of the photo saved as `name`, and the texture the command
        made of that file, named in place of photo.jpg."""
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        photo.save(os.path.join(scratch.name, name), **options)
        command = command.replace("photo.jpg", name)
        subprocess.run(["bash", "-c", "set -o pipefail; " + command], cwd=scratch.name, check=True,
                       env=dict(os.environ, PATH=os.path.dirname(TGATOOL) + ":" + os.environ["PATH"]))
        texture = os.path.join(scratch.name, "textur.tga")
        self.assert_viewer_takes(texture)
        return Image.open(os.path.join(scratch.name, name)).convert("RGB"), texture


class ReadmeRecipe(Recipe):
    """The README's tgatool commands, word for word: the map of a photo, then the
    teapot on it as it is (a stand-in viewer keeps what it is given)."""

    def test_the_readme_makes_the_map_and_shows_it_as_it_is(self):
        commands = readme_commands()
        self.assertEqual([command.split()[:2] for command in commands], [["tgatool", "reflect"], ["tgatool", "show"]])
        self.assertIn("--as-is", commands[1].split())
        self.assertTrue(commands[0].endswith(" textur.tga") and commands[1].endswith(" textur.tga"), commands)
        name = "photo.jpg" if tgatool_reads(TGATOOL, "jpg") else "photo.tga"
        decoded, texture = self.run_recipe(commands[0], asymmetric_picture(300, 200), name)
        with open(texture, "rb") as made:
            self.assertEqual(struct.unpack("<HH", made.read(16)[12:16]), (512, 512))
        shows = Shows(self, TGATOOL)
        run = shows.run(*commands[1].split()[2:-1], texture)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(texture, "rb") as made, open(run.texture, "rb") as shown:
            self.assertEqual(shown.read(), made.read())


class ByHandRecipe(Recipe):
    """docs/textures.md's ImageMagick commands, word for word, on a photo wider
    than high."""

    def test_the_page_has_both_recipes(self):
        commands = by_hand_commands()
        self.assertEqual(len(commands), 2, commands)
        self.assertTrue(any("-resize '1024x1024>'" in command for command in commands))
        self.assertTrue(any("-extent 512x512" in command for command in commands))

    def test_the_whole_picture_comes_out_the_right_way_up(self):
        command = next(c for c in by_hand_commands() if "1024x1024>" in c)
        decoded, texture = self.run_recipe(command, asymmetric_picture(300, 200), quality=95)
        self.assert_same_picture(decoded, texture, 1.5)

    def test_tga_files_the_viewer_refuses_come_out_the_right_way_up(self):
        command = next(c for c in by_hand_commands() if "1024x1024>" in c)
        picture = asymmetric_picture(61, 27)
        for name, source, options in (
                ("rle.tga", picture, {"compression": "tga_rle"}),
                ("rle-top.tga", picture, {"compression": "tga_rle", "orientation": 1}),
                ("mapped.tga", picture.quantize(16), {})):
            with self.subTest(name):
                decoded, texture = self.run_recipe(command, source, name, **options)
                self.assert_same_picture(decoded, texture, 0)

    def test_the_square_crop_comes_out_the_right_way_up(self):
        command = next(c for c in by_hand_commands() if "512x512" in c)
        decoded, texture = self.run_recipe(command, asymmetric_picture(300, 200), quality=95)
        # 300 x 200 scaled to 768 x 512, the middle 512 columns kept.
        expected = decoded.resize((768, 512), Image.LANCZOS).crop((128, 0, 640, 512))
        self.assert_same_picture(expected, texture, 3)


if __name__ == "__main__":
    TGATOOL = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
