#!/usr/bin/python3
"""The gdk-pixbuf loader module in gdk-pixbuf's own clients, with a loaders cache
made here that holds the built module alone (GDK_PIXBUF_MODULE_FILE).

    test_gdk_pixbuf.py --module MODULE --query-loaders TOOL [--preload ASAN] --run PROGRAM DIR...
        runs PROGRAM (tests/probes/pixbuf_feed.c) over every file under the DIRs
    test_gdk_pixbuf.py --module MODULE --query-loaders TOOL [--preload ASAN] --truncate PROGRAM
        runs PROGRAM (tests/probes/pixbuf_truncate.c): a file cut short by another
        thread while gdk_pixbuf_new_from_file reads it, in many runs
    test_gdk_pixbuf.py --module MODULE --query-loaders TOOL --memory-decode PROBE DIR...
        GdkPixbuf from Python: every file under the DIRs by file, by a loader fed
        in random pieces and a byte at a time, and by MIME type, against what
        tga_decode_memory makes of it (PROBE, tests/probes/memory_decode.cpp);
        the size before the pixels, saving, the thumbnailer
    test_gdk_pixbuf.py --module MODULE --query-loaders TOOL --memory-decode PROBE --mime-rules XML
                       --icon-module ICO_MODULE --tgatool TGATOOL DIR...
        shared-mime-info's rules with XML (the package's texturen-tga.xml) in a
        database of the test's own, as GIO and gdk-pixbuf see them: the TGA files
        of the DIRs and those real tools write are image/x-tga by their content
        and open by name and by content; icons and cursors stay the icon module's
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
WORK = tempfile.mkdtemp(prefix="texturen-gdk-pixbuf-")


def files_under(dirs):
    found = []
    for top in dirs:
        for root, _, names in os.walk(top):
            found += [os.path.join(root, n) for n in names if n not in ("README.md", "made", ".gitkeep")]
    return sorted(found)


def make_cache(*other_modules):
    cache = os.path.join(WORK, "loaders.cache")
    env = dict(os.environ)
    if ARGS.preload:
        env.update(LD_PRELOAD=ARGS.preload, ASAN_OPTIONS="detect_leaks=0")
    with open(cache, "w") as out:
        subprocess.run([ARGS.query_loaders, os.path.abspath(ARGS.module)] + list(other_modules), stdout=out, check=True,
                       env=env)
    os.environ["GDK_PIXBUF_MODULE_FILE"] = cache
    return cache


def decoded(path):
    """What tga_decode_memory makes of the file: None on a refusal (or an empty
    picture, which a pixbuf cannot hold), else (width, height, channels, pixels
    rows top first as a pixbuf lays them out, grey widened to R, G, B)."""
    out = subprocess.run([ARGS.memory_decode, path], stdout=subprocess.PIPE, check=True).stdout
    line, _, data = out.partition(b"\n")
    words = line.split()
    status, bits, width, height = (int(words[i]) for i in (1, 5, 7, 9))
    if status != 0 or width == 0 or height == 0:
        return None
    size = bits // 8
    rows = [data[y * width * size:(y + 1) * width * size] for y in range(height)][::-1]
    if size == 1:
        rows = [bytes(v for g in row for v in (g, g, g)) for row in rows]
    return width, height, 4 if size == 4 else 3, b"".join(rows)


def read(path, size=-1):
    with open(path, "rb") as file:
        return file.read(size)


def pixels_of(pixbuf):
    """The pixbuf's pixels without the padding its rowstride may add."""
    data = pixbuf.read_pixel_bytes().get_data()
    stride, width, n = pixbuf.get_rowstride(), pixbuf.get_width(), pixbuf.get_n_channels()
    return b"".join(data[y * stride:y * stride + width * n] for y in range(pixbuf.get_height()))


class Run(unittest.TestCase):
    def test_program(self):
        make_cache()
        result = subprocess.run([ARGS.run] + files_under(ARGS.dirs), stdout=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


class Truncate(unittest.TestCase):
    def test_a_file_cut_short_during_the_read_gives_an_error_or_a_picture_never_a_signal(self):
        make_cache()
        result = subprocess.run([ARGS.truncate, WORK, "40"], stdout=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


class Python(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        make_cache()
        import gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf, Gio, GLib
        cls.GdkPixbuf, cls.Gio, cls.GLib = GdkPixbuf, Gio, GLib
        cls.files = files_under(ARGS.dirs)
        cls.expected = {path: decoded(path) for path in cls.files}

    def assert_gives(self, pixbuf, expected, how):
        width, height, channels, pixels = expected
        self.assertEqual((pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels(), pixbuf.get_has_alpha()),
                         (width, height, channels, channels == 4), how)
        self.assertEqual(pixels_of(pixbuf), pixels, how)

    def feed(self, loader, data, pieces):
        """Writes the bytes in the pieces' sizes and closes; the pixbuf, or the GLib.Error."""
        at = 0
        try:
            for n in pieces:
                loader.write(data[at:at + n])
                at += n
            loader.close()
        except self.GLib.Error as error:
            try:
                loader.close()
            except self.GLib.Error:
                pass
            return error
        return loader.get_pixbuf()

    def readers(self, path):
        """(how, pixbuf or GLib.Error) for each way a program reads the file."""
        data = read(path)
        rng = random.Random(path)
        pieces = []
        while sum(pieces) < len(data):
            pieces.append(rng.choice((1, 2, 3, 17, 18, 19, 100, 4096)))
        try:
            by_file = self.GdkPixbuf.Pixbuf.new_from_file(path)
        except self.GLib.Error as error:
            by_file = error
        yield "new_from_file", by_file
        yield "loader fed in random pieces", self.feed(self.GdkPixbuf.PixbufLoader(), data, pieces)
        yield "loader fed a byte at a time", self.feed(self.GdkPixbuf.PixbufLoader(), data, [1] * len(data))
        for mime in ("image/x-tga", "image/x-targa", "image/tga"):
            yield "new_with_mime_type " + mime, self.feed(self.GdkPixbuf.PixbufLoader.new_with_mime_type(mime), data,
                                                          [len(data)])

    def guessed_tga(self, path, data, by_name):
        """Whether gdk-pixbuf takes the bytes for a TGA file when it sniffs: it asks
        GIO, that is shared-mime-info, from the content, and from the name too
        when the content leaves it uncertain. Its rules know no TGA file of 15
        bits nor one that carries a colour map without being colour-mapped."""
        guess, uncertain = self.Gio.content_type_guess(None, data)
        if uncertain and by_name:
            guess = self.Gio.content_type_guess(path, data)[0]
        return self.Gio.content_type_is_a(guess, "image/x-tga")

    def test_every_fixture_gives_the_decoders_pixels_or_an_error(self):
        self.assertGreater(len(self.files), 50)
        for path in self.files:
            expected = self.expected[path]
            data = read(path)
            for how, got in self.readers(path):
                with self.subTest(file=os.path.basename(path), how=how):
                    sniffed = not how.startswith("new_with_mime_type")
                    if sniffed and not data:
                        self.assertIsInstance(got, self.GLib.Error)  # gdk-pixbuf's own: no data
                    elif sniffed and not self.guessed_tga(path, data, how == "new_from_file"):
                        self.assertIsInstance(got, self.GLib.Error)
                        self.assertTrue(got.matches(self.GdkPixbuf.PixbufError.quark(),
                                                    self.GdkPixbuf.PixbufError.UNKNOWN_TYPE), got.message)
                    elif expected is None:
                        self.assertIsInstance(got, self.GLib.Error)
                        self.assertTrue(got.message)
                    else:
                        self.assertNotIsInstance(got, self.GLib.Error)
                        self.assert_gives(got, expected, how)

    def test_the_size_comes_before_the_pixels(self):
        path = self.file("type-10-32-top-right.tga")
        data = read(path)
        # By MIME type: a sniffing loader holds the first 4 KiB back to choose a module.
        loader = self.GdkPixbuf.PixbufLoader.new_with_mime_type("image/x-tga")
        events = []
        loader.connect("size-prepared", lambda _, w, h: events.append(("size", w, h)))
        loader.connect("area-prepared", lambda _: events.append(("prepared",)))
        loader.connect("area-updated", lambda *_: events.append(("updated",)))
        loader.write(data[:18])
        width, height = self.expected[path][:2]
        self.assertEqual(events, [("size", width, height)], "the size as soon as the header is in")
        loader.write(data[18:])
        loader.close()
        self.assertEqual(events, [("size", width, height), ("prepared",), ("updated",)])

    def test_a_zero_size_answer_stops_cleanly(self):
        path = self.file("type-2-24.tga")
        _, width, height = self.GdkPixbuf.Pixbuf.get_file_info(path)
        self.assertEqual((width, height), self.expected[path][:2])
        loader = self.GdkPixbuf.PixbufLoader()
        loader.connect("size-prepared", lambda l, w, h: l.set_size(0, 0))
        prepared = []
        loader.connect("area-prepared", lambda _: prepared.append(True))
        loader.write(read(path))
        loader.close()  # no error: the module stopped as asked
        self.assertEqual(prepared, [])
        self.assertIsNone(loader.get_pixbuf())

    def test_a_file_cut_short_while_python_reads_it_is_an_error_or_a_picture(self):
        # As a Python program reads it (GdkPixbuf lets go of the interpreter's
        # lock while it reads, so a thread of the program cuts the file), each
        # run in a child of its own, whose death by a signal is the fault.
        side = 2048
        header = bytes([0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, side & 255, side >> 8, side & 255, side >> 8, 32, 8])
        packet = bytes([127]) + bytes(random.Random(side).getrandbits(8) for _ in range(4 * 128))
        data = header + packet * (side * side // 128)
        path = os.path.join(WORK, "cut.tga")
        small = os.path.join(WORK, "small.tga")
        with open(small, "wb") as out:
            out.write(header[:12] + bytes([1, 0, 1, 0, 32, 8]) + bytes([0, 1, 2, 3, 4]))
        # The module loaded first, on a small file; the cut timed from the read's start.
        child = ("import os, sys, threading, time, gi\n"
                 "gi.require_version('GdkPixbuf', '2.0')\n"
                 "from gi.repository import GdkPixbuf, GLib\n"
                 "path, small, delay, cut = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])\n"
                 "GdkPixbuf.Pixbuf.new_from_file(small)\n"
                 "if delay > 0:\n"
                 "    threading.Timer(delay, os.truncate, (path, cut)).start()\n"
                 "start = time.monotonic()\n"
                 "try:\n"
                 "    GdkPixbuf.Pixbuf.new_from_file(path)\n"
                 "    print('picture', time.monotonic() - start)\n"
                 "except GLib.Error as error:\n"
                 "    print('error', time.monotonic() - start, error.message)\n")

        def read(delay):
            with open(path, "wb") as out:
                out.write(data)
            done = subprocess.run([sys.executable, "-c", child, path, small, str(delay), str(len(data) // 3)],
                                  stdout=subprocess.PIPE, text=True)
            self.assertEqual(done.returncode, 0, "cut after %.4f s: %s" % (delay, done.stdout))
            return done.stdout.split()

        whole = read(0)
        self.assertEqual(whole[0], "picture", whole)
        runs = 12
        outcomes = [read(float(whole[1]) * (run + 0.5) / runs)[0] for run in range(runs)]
        self.assertEqual(set(outcomes) - {"picture", "error"}, set())
        self.assertIn("error", outcomes)  # some cuts came during the read

    def test_a_truncated_file_is_an_error_never_half_a_picture(self):
        data = read(self.file("type-2-32-top-left.tga"))
        for cut in (1, 17, 18, 19, len(data) // 2, len(data) - 1):
            with self.subTest(cut=cut):
                loader = self.GdkPixbuf.PixbufLoader.new_with_mime_type("image/x-tga")
                got = self.feed(loader, data[:cut], [1] * cut)
                self.assertIsInstance(got, self.GLib.Error)
                self.assertTrue(got.message)
                if cut >= 18:
                    self.assertIn("shorter than its header says", got.message)
                self.assertIsNone(loader.get_pixbuf())

    def test_the_format_claims_tga_and_writes(self):
        formats = {f.get_name(): f for f in self.GdkPixbuf.Pixbuf.get_formats()}
        tga = formats["tga"]
        self.assertTrue(tga.is_writable())
        self.assertEqual(set(tga.get_mime_types()), {"image/x-tga", "image/x-targa", "image/tga", "image/targa"})
        self.assertEqual(set(tga.get_extensions()), {"tga", "targa", "icb", "vda", "vst", "tpic"})
        for key in ("compression", "origin", "id"):
            self.assertTrue(tga.is_save_option_supported(key), key)
        self.assertFalse(tga.is_save_option_supported("quality"))

    def test_saving_writes_what_reads_back(self):
        source = self.GdkPixbuf.Pixbuf.new_from_file(self.file("type-10-32-bottom-right.tga"))
        opaque = self.GdkPixbuf.Pixbuf.new_from_file(self.file("type-2-24.tga"))
        # 5 x 3 without alpha: rows of 15 bytes at a rowstride of 16.
        rgb = self.GdkPixbuf.Pixbuf.new(self.GdkPixbuf.Colorspace.RGB, False, 8, 5, 3)
        rgb.fill(0)
        source.composite(rgb, 0, 0, min(5, source.get_width()), min(3, source.get_height()), 0, 0, 1, 1,
                         self.GdkPixbuf.InterpType.NEAREST, 255)
        # Wholly transparent, its colours still there: it reads back so, not opaque.
        clear = self.GdkPixbuf.Pixbuf.new(self.GdkPixbuf.Colorspace.RGB, True, 8, 7, 3)
        clear.fill(0x40805000)
        cases = [
            ([], [], 2, 0x00),
            (["compression"], ["rle"], 10, 0x00),
            (["origin"], ["top"], 2, 0x20),
            (["compression", "origin", "id"], ["rle", "top", "texturen"], 10, 0x20),
        ]
        for picture in (source, opaque, rgb, clear):
            for keys, values, image_type, top in cases:
                with self.subTest(alpha=picture.get_has_alpha(), keys=keys, values=values):
                    path = os.path.join(WORK, "saved.tga")
                    picture.savev(path, "tga", keys, values)
                    header = read(path, 18)
                    self.assertEqual(header[2], image_type)
                    self.assertEqual(header[17] & 0x20, top)
                    self.assertEqual(header[16], 32 if picture.get_has_alpha() else 24)
                    self.assertEqual(header[0], 8 if "id" in keys else 0)
                    self.assert_gives(self.GdkPixbuf.Pixbuf.new_from_file(path), decoded(path), "read back")
                    self.assertEqual(pixels_of(self.GdkPixbuf.Pixbuf.new_from_file(path)), pixels_of(picture))
                    ok, buffer = picture.save_to_bufferv("tga", keys, values)
                    self.assertEqual(bytes(buffer), read(path), "to a buffer as to a file")

    def test_bad_save_options_are_errors(self):
        picture = self.GdkPixbuf.Pixbuf.new_from_file(self.file("type-2-24.tga"))
        for keys, values in ((["compression"], ["zip"]), (["origin"], ["left"]), (["quality"], ["9"]),
                             (["id"], ["x" * 256])):
            with self.subTest(keys=keys, values=values[0][:8]):
                with self.assertRaises(self.GLib.Error):
                    picture.save_to_bufferv("tga", keys, values)

    def test_the_thumbnailer_gives_the_picture(self):
        # Scaled to 256 pixels on its longer side, the picture is nearer to the
        # decoder's pixels scaled alike than to them flipped, mirrored or with
        # red and blue exchanged.
        from PIL import Image, ImageChops, ImageOps, ImageStat
        for name in ("type-10-32-top-right.tga", "type-1-map-16-index-8.tga", "type-2-24.tga"):
            with self.subTest(name=name):
                thumb = os.path.join(WORK, "thumb.png")
                subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "256", self.file(name), thumb], check=True)
                width, height, channels, pixels = self.expected[self.file(name)]
                got = Image.open(thumb).convert("RGB")
                self.assertEqual(max(got.size), 256)
                picture = Image.frombytes("RGBA" if channels == 4 else "RGB", (width, height), pixels).convert("RGB")
                r, g, b = picture.split()
                wrong = {"flipped": ImageOps.flip(picture), "mirrored": ImageOps.mirror(picture),
                         "red and blue exchanged": Image.merge("RGB", (b, g, r))}

                def distance(image):
                    scaled = image.resize(got.size, Image.BILINEAR)
                    return sum(ImageStat.Stat(ImageChops.difference(scaled, got)).mean)

                right = distance(picture)
                for how, image in wrong.items():
                    self.assertLess(right, distance(image), how)

    def file(self, name):
        return next(p for p in self.files if os.path.basename(p) == name)


def make_mime_database():
    """A shared-mime-info database of the stock rules and ARGS.mime_rules, made as
    the package's install makes the system's, and the one GIO reads in this
    process and its children."""
    share = os.path.join(WORK, "share")
    packages = os.path.join(share, "mime", "packages")
    os.makedirs(packages)
    shutil.copy("/usr/share/mime/packages/freedesktop.org.xml", packages)
    shutil.copy(ARGS.mime_rules, packages)
    os.environ.update(XDG_DATA_DIRS=share, XDG_DATA_HOME=os.path.join(WORK, "home"))
    subprocess.run(["/usr/bin/update-mime-database", os.path.join(share, "mime")], check=True)


class MimeRules(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        make_mime_database()
        make_cache(ARGS.icon_module)
        import gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf, Gio
        cls.GdkPixbuf, cls.Gio = GdkPixbuf, Gio
        pictures = os.path.join(WORK, "pictures")
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "desktop_pictures.py"), pictures,
                        ARGS.tgatool], check=True)
        # Most of them begin 00 00 02 00, as a cursor's directory does.
        cls.tga = {path: decoded(path) for path in files_under([pictures] + ARGS.dirs) if path.endswith(".tga")}
        cls.tga = {path: picture for path, picture in cls.tga.items() if picture}
        cls.icons = {os.path.join(pictures, "icon.ico"): "image/vnd.microsoft.icon",
                     os.path.join(pictures, "cursor.cur"): "image/x-win-bitmap"}

    def gio_type(self, path, by_name):
        """The type `gio info` gives the file, by its name or, for a copy named
        without a suffix, by its content."""
        if not by_name:
            shutil.copy(path, os.path.join(WORK, "unnamed"))
            path = os.path.join(WORK, "unnamed")
        out = subprocess.run(["/usr/bin/gio", "info", "-a", "standard::content-type", path], stdout=subprocess.PIPE,
                             text=True, check=True).stdout
        return out.split("standard::content-type:")[1].strip()

    def test_every_tga_file_is_told_by_content_and_opens(self):
        self.assertGreater(len(self.tga), 70)
        for path, (width, height, channels, pixels) in self.tga.items():
            with self.subTest(file=os.path.basename(path)):
                data = read(path)
                self.assertEqual(self.Gio.content_type_guess(None, data), ("image/x-tga", False))
                self.assertEqual(self.gio_type(path, by_name=False), "image/x-tga")
                loader = self.GdkPixbuf.PixbufLoader()  # no type: it asks GIO from the bytes
                loader.write(data)
                loader.close()
                for pixbuf in (self.GdkPixbuf.Pixbuf.new_from_file(path), loader.get_pixbuf()):
                    self.assertEqual((pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels()),
                                     (width, height, channels))
                    self.assertEqual(pixels_of(pixbuf), pixels)

    def test_icons_and_cursors_stay_the_icon_modules(self):
        for path, mime in self.icons.items():
            with self.subTest(file=os.path.basename(path)):
                self.assertEqual(self.Gio.content_type_guess(None, read(path))[0], mime)
                self.assertEqual(self.gio_type(path, by_name=False), mime)
                self.assertEqual(self.gio_type(path, by_name=True), mime)
                self.assertEqual(self.GdkPixbuf.Pixbuf.get_file_info(path)[0].get_name(), "ico")
                pixbuf = self.GdkPixbuf.Pixbuf.new_from_file(path)
                self.assertEqual((pixbuf.get_width(), pixbuf.get_height()), (16, 8))
                self.assertEqual(pixels_of(pixbuf)[:3], bytes([255, 0, 0]))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--query-loaders", required=True)
    parser.add_argument("--preload", help="the sanitizer's runtime, for a module built with it")
    parser.add_argument("--run")
    parser.add_argument("--memory-decode")
    parser.add_argument("--truncate")
    parser.add_argument("--mime-rules")
    parser.add_argument("--icon-module")
    parser.add_argument("--tgatool")
    parser.add_argument("dirs", nargs="*")
    ARGS, rest = parser.parse_known_args()
    os.environ.pop("GDK_PIXBUF_MODULEDIR", None)
    suite = Run if ARGS.run else Truncate if ARGS.truncate else MimeRules if ARGS.mime_rules else Python
    try:
        program = unittest.main(argv=[sys.argv[0]] + rest, defaultTest=suite.__name__, exit=False)
    finally:
        subprocess.run(["rm", "-rf", WORK])
    sys.exit(not program.result.wasSuccessful())


if __name__ == "__main__":
    main()
