#!/usr/bin/python3
"""PNG, JPEG and WebP pictures read by tgatool, each checked against Pillow's
decode of the same file: exact for PNG and lossless WebP, and for JPEG and
lossy WebP too, since Pillow decodes them through the same libjpeg-turbo and
libwebp. What tgatool writes is parsed here (an uncompressed TGA file, 18 bytes
of header and its rows, bottom first), so that no other program's TGA reader
judges it. Damaged, short and enormous pictures are refused with one line, exit
status 1, and no file written.

    test_picture_readers.py TGATOOL [unittest arguments]
"""

import io
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from PIL import Image, ImageOps

TGATOOL = ""
WIDTH, HEIGHT = 7, 5  # odd and not square: a flip, a mirror or a quarter turn shows


def sample(x, y, channel, top):
    """A value for every sample, no two neighbours alike, no row or column
    like another, up to `top`."""
    return (x * 37 + y * 91 + channel * 53 + x * y * 7 + 11) % (top + 1)


def colour_picture(mode, width=WIDTH, height=HEIGHT):
    """An asymmetric picture in `mode` ('RGB', 'RGBA', 'L', 'LA')."""
    bands = len(mode)
    picture = Image.new(mode, (width, height))
    picture.putdata([tuple(sample(x, y, c, 255) for c in range(bands)) if bands > 1 else sample(x, y, 0, 255)
                     for y in range(height) for x in range(width)])
    return picture


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_file(width, height, colour_type, depth, samples, interlaced=False, extra=b"", first=b""):
    """A PNG file written here, for what Pillow cannot write (16-bit colour, 2-
    and 4-bit grey, Adam7, a chunk before IHDR): `samples[y][x]` is a pixel's
    tuple of samples; `first` goes before IHDR, `extra` after it."""
    def packed(values):
        if depth == 16:
            return b"".join(struct.pack(">H", v) for v in values)
        if depth == 8:
            return bytes(values)
        bits = "".join(format(v, "0%db" % depth) for v in values)
        bits += "0" * (-len(bits) % 8)
        return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))

    raw = b""
    for x0, y0, dx, dy in (ADAM7 if interlaced else [(0, 0, 1, 1)]):
        columns = range(x0, width, dx)
        if not columns:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + packed([v for x in columns for v in samples[y][x]])
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + first + png_chunk(b"IHDR", header) + extra + png_chunk(b"IDAT", zlib.compress(raw)) +
            png_chunk(b"IEND", b""))


def tga_pixels(data):
    """What tgatool wrote: (mode, width, height, rows top first as bytes)."""
    width, height = struct.unpack("<HH", data[12:16])
    bits, descriptor = data[16], data[17]
    assert data[2] in (2, 3) and descriptor & 0x30 == 0, data[:18]
    size = bits // 8
    body = data[18 + data[0]:]
    rows = [body[(height - 1 - y) * width * size:(height - y) * width * size] for y in range(height)]
    if size >= 3:  # the file holds B, G, R (A)
        rows = [b"".join(bytes((row[i + 2], row[i + 1], row[i])) + row[i + 3:i + size] for i in range(0, len(row), size))
                for row in rows]
    return {1: "L", 3: "RGB", 4: "RGBA"}[size], width, height, b"".join(rows)


def opened(path):
    """Pillow's decode of the file, read whole and the file closed."""
    with Image.open(path) as picture:
        picture.load()
        return picture


def pillow_pixels(picture):
    return picture.mode, picture.width, picture.height, picture.tobytes()


class Readers(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)
        return self.path(name)

    def tool(self, *arguments):
        return subprocess.run([TGATOOL] + list(arguments), cwd=self.dir, capture_output=True, text=True)

    def copied(self, name, command="copy"):
        """`tgatool COMMAND NAME out.tga`, parsed."""
        done = self.tool(command, name, "out.tga")
        self.assertEqual((done.returncode, done.stderr), (0, ""), name)
        with open(self.path("out.tga"), "rb") as made:
            return tga_pixels(made.read())

    def assert_reads_as(self, name, expected):
        got = self.copied(name)
        self.assertEqual(got[:3], expected[:3], name)
        self.assertEqual(got[3], expected[3], name)

    def test_png_of_every_colour_type_reads_as_pillow_decodes_it(self):
        rgb = colour_picture("RGB")
        palette = rgb.quantize(13)
        cases = [  # name, picture as saved, what Pillow's decode is compared in
            ("rgb.png", rgb, "RGB"),
            ("rgba.png", colour_picture("RGBA"), "RGBA"),
            ("grey.png", colour_picture("L"), "L"),
            ("grey-alpha.png", colour_picture("LA"), "RGBA"),  # grey with alpha becomes colour with alpha
            ("palette.png", palette, "RGB"),
            ("bilevel.png", colour_picture("L").point(lambda v: 255 * (v > 120)).convert("1"), "L"),
        ]
        for name, picture, mode in cases:
            picture.save(self.path(name))
        transparent = palette.copy()
        transparent.info["transparency"] = bytes(range(0, 255, 19))  # a tRNS chunk: some entries see-through
        transparent.save(self.path("palette-trns.png"), transparency=bytes(range(0, 255, 19)))
        cases.append(("palette-trns.png", None, "RGBA"))
        for name, _, mode in cases:
            with self.subTest(name):
                decoded = opened(self.path(name))
                self.assertEqual(decoded.format, "PNG")
                self.assert_reads_as(name, pillow_pixels(decoded.convert(mode)))

    def test_png_written_here_deep_shallow_and_interlaced(self):
        """16-bit samples round to 8 bits ((v * 255 + 32767) // 65535, not the
        high byte); 2- and 4-bit grey widens to 0..255; Adam7 gives the same
        picture as rows in order."""
        def pixels(channels, top):
            return [[tuple(sample(x * 3001, y * 5003, c, top) for c in range(channels)) for x in range(WIDTH)]
                    for y in range(HEIGHT)]

        def rounded(rows):
            return [[tuple((v * 255 + 32767) // 65535 for v in p) for p in row] for row in rows]

        def flat(rows, widen=lambda v: v):
            return bytes(widen(v) for row in rows for p in row for v in p)

        rgb16, rgba16, grey16 = pixels(3, 65535), pixels(4, 65535), pixels(1, 65535)
        grey_alpha16 = pixels(2, 65535)
        grey4, grey2, grey8, rgb8 = pixels(1, 15), pixels(1, 3), pixels(1, 255), pixels(3, 255)
        cases = [  # name, colour type, depth, samples, interlaced, expected mode and bytes
            ("rgb16.png", 2, 16, rgb16, False, "RGB", flat(rounded(rgb16))),
            ("rgba16.png", 6, 16, rgba16, False, "RGBA", flat(rounded(rgba16))),
            ("grey16.png", 0, 16, grey16, False, "L", flat(rounded(grey16))),
            ("grey-alpha16.png", 4, 16, grey_alpha16, False, "RGBA",
             flat([[(g, g, g, a) for g, a in row] for row in rounded(grey_alpha16)])),
            ("grey4.png", 0, 4, grey4, False, "L", flat(grey4, lambda v: v * 17)),
            ("grey2.png", 0, 2, grey2, False, "L", flat(grey2, lambda v: v * 85)),
            ("rgb-adam7.png", 2, 8, rgb8, True, "RGB", flat(rgb8)),
            # An ancillary chunk of no known kind before IHDR, which libpng skips:
            # the sides are still what IHDR says.
            ("rgb-chunk-first.png", 2, 8, rgb8, False, "RGB", flat(rgb8)),
            ("rgba16-adam7.png", 6, 16, rgba16, True, "RGBA", flat(rounded(rgba16))),
            # A transparent grey or colour (tRNS) is alpha: 0 where a pixel is that value, 255 elsewhere.
            ("grey-trns.png", 0, 8, grey8, False, "RGBA",
             flat([[(g, g, g, 0 if g == grey8[2][3][0] else 255) for (g,) in row] for row in grey8])),
            ("rgb-trns.png", 2, 8, rgb8, False, "RGBA",
             flat([[p + (0 if p == rgb8[4][1] else 255,) for p in row] for row in rgb8])),
        ]
        transparent = {"grey-trns.png": struct.pack(">H", grey8[2][3][0]),
                       "rgb-trns.png": struct.pack(">HHH", *rgb8[4][1])}
        for name, colour_type, depth, samples, interlaced, mode, expected in cases:
            with self.subTest(name):
                extra = png_chunk(b"tRNS", transparent[name]) if name in transparent else b""
                first = png_chunk(b"abCd", b"not a header") if name == "rgb-chunk-first.png" else b""
                self.write(name, png_file(WIDTH, HEIGHT, colour_type, depth, samples, interlaced, extra, first))
                self.assert_reads_as(name, (mode, WIDTH, HEIGHT, expected))
                # Pillow reads the file written here as meant: grey keeps all 16 bits
                # in Pillow, and 8-bit interlaced is what tgatool read.
                decoded = opened(self.path(name))
                if name == "grey16.png":
                    self.assertEqual(list(decoded.getdata()), [p[0] for row in grey16 for p in row])
                if name in transparent:  # Pillow's decode agrees
                    self.assertEqual(decoded.convert("RGBA").tobytes(), expected)
                if name == "rgb-adam7.png":
                    self.assertEqual(decoded.info.get("interlace"), 1)
                    self.assertEqual(decoded.convert("RGB").tobytes(), expected)

    def test_jpeg_baseline_progressive_grey_and_inks_read_as_pillow_decodes_them(self):
        picture = colour_picture("RGB", 37, 23)  # several blocks, partial ones at the right and the bottom
        cases = [  # name, picture, save options, Pillow's decode compared in
            ("baseline.jpg", picture, {"quality": 90}, "RGB"),
            ("full-chroma.jpg", picture, {"quality": 95, "subsampling": 0}, "RGB"),
            ("progressive.jpg", picture, {"quality": 85, "progressive": True}, "RGB"),
            ("grey.jpg", picture.convert("L"), {"quality": 90}, "L"),
            ("grey-progressive.jpg", picture.convert("L"), {"progressive": True}, "L"),
            ("inks.jpg", picture.convert("CMYK"), {"quality": 95}, "RGB"),
        ]
        for name, source, options, mode in cases:
            with self.subTest(name):
                source.save(self.path(name), **options)
                decoded = opened(self.path(name))
                self.assertEqual(decoded.format, "JPEG")
                self.assert_reads_as(name, pillow_pixels(decoded.convert(mode)))

    def test_jpeg_exif_orientation_turns_the_photo_as_pillow_transposes_it(self):
        picture = colour_picture("RGB", 13, 6)
        for orientation in range(1, 9):
            with self.subTest(orientation=orientation):
                name = "turned-%d.jpg" % orientation
                exif = Image.Exif()
                exif[0x0112] = orientation
                picture.save(self.path(name), quality=95, exif=exif)
                seen = ImageOps.exif_transpose(opened(self.path(name)))
                self.assertEqual(seen.size, (6, 13) if orientation >= 5 else (13, 6))
                self.assert_reads_as(name, pillow_pixels(seen.convert("RGB")))
                info = json.loads(self.tool("info", "--json", name).stdout)
                self.assertEqual(info["picture"]["orientation"], orientation)
                self.assertEqual((info["picture"]["read_width"], info["picture"]["read_height"]), seen.size)

    def test_webp_lossless_and_lossy_read_as_pillow_decodes_them(self):
        cases = [  # name, picture, save options
            ("lossless.webp", colour_picture("RGB"), {"lossless": True}),
            ("lossless-alpha.webp", colour_picture("RGBA"), {"lossless": True, "exact": True}),
            ("lossy.webp", colour_picture("RGB", 37, 23), {"quality": 80}),
            ("lossy-alpha.webp", colour_picture("RGBA", 37, 23), {"quality": 80}),
        ]
        for name, picture, options in cases:
            with self.subTest(name):
                picture.save(self.path(name), **options)
                decoded = opened(self.path(name))
                self.assertEqual(decoded.format, "WEBP")
                self.assert_reads_as(name, pillow_pixels(decoded.convert(picture.mode)))
                if options.get("exact"):  # lossless kept every sample, the see-through ones too
                    self.assertEqual(self.copied(name)[3], picture.tobytes())

    def test_every_command_reads_a_picture_by_its_bytes_not_its_name(self):
        picture = colour_picture("RGB")
        picture.save(self.path("png-named.tga"), format="PNG")
        expected = pillow_pixels(picture)
        for command in ("copy", "convert"):
            with self.subTest(command):
                self.assertEqual(self.copied("png-named.tga", command), expected)
        with self.subTest("convert --rotate 90"):
            done = self.tool("convert", "--rotate", "90", "png-named.tga", "out.tga")
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(self.path("out.tga"), "rb") as made:
                self.assertEqual(tga_pixels(made.read()), pillow_pixels(picture.transpose(Image.ROTATE_270)))
        with self.subTest("grey"):  # the grey of a grey picture with alpha stays as it is
            colour_picture("LA").save(self.path("grey-alpha.png"))
            self.assertEqual(self.copied("grey-alpha.png", "grey"), pillow_pixels(colour_picture("LA").getchannel("L")))
        with self.subTest("reflect"):
            done = self.tool("reflect", "png-named.tga", "map.tga")
            self.assertEqual((done.returncode, done.stderr), (0, ""))
        with self.subTest("convert --to"):  # a JPEG's TGA file is named .tga
            os.mkdir(self.path("to"))
            picture.save(self.path("b.jpg"))
            done = self.tool("convert", "--to", "to", "png-named.tga", "b.jpg")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(sorted(os.listdir(self.path("to"))), ["b.tga", "png-named.tga"])

    def test_info_reports_what_a_picture_is_and_what_was_read(self):
        colour_picture("RGBA").save(self.path("a.png"))
        exif = Image.Exif()
        exif[0x0112] = 6
        colour_picture("RGB").save(self.path("b.jpg"), progressive=True, exif=exif)
        done = self.tool("info", "a.png", "b.jpg")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout,
                         "a.png\n"
                         "  format           PNG, not interlaced\n"
                         "  width            7\n"
                         "  height           5\n"
                         "  stored as        colour and alpha, 8 bits a channel\n"
                         "  read as          32-bit colour with alpha, 7 x 5\n"
                         "  viewer           refuses it: it takes TGA files\n"
                         "  remedy           tgatool copy a.png textur.tga makes one it takes\n"
                         "\n"
                         "b.jpg\n"
                         "  format           JPEG, progressive\n"
                         "  width            7\n"
                         "  height           5\n"
                         "  stored as        colour, 8 bits a channel\n"
                         "  orientation      6 (turned a quarter clockwise to be seen)\n"
                         "  read as          24-bit colour, 5 x 7\n"
                         "  viewer           refuses it: it takes TGA files\n"
                         "  remedy           tgatool copy b.jpg textur.tga makes one it takes\n")
        self.assertEqual(done.stderr,
                         "tgatool: a.png: a PNG picture, not a TGA file: tgatool copy a.png textur.tga makes one "
                         "it takes\n"
                         "tgatool: b.jpg: a JPEG picture, not a TGA file: tgatool copy b.jpg textur.tga makes one "
                         "it takes\n")
        objects = json.loads(self.tool("info", "--json", "a.png", "b.jpg").stdout)
        self.assertEqual([(o["format"], o["decode_status"], o["viewer_accepts"], o["width"]) for o in objects],
                         [("PNG", 0, False, None), ("JPEG", 0, False, None)])
        self.assertEqual(objects[0]["picture"],
                         {"format": "PNG", "width": 7, "height": 5, "channels": 4, "bits": 8,
                          "coding": "not interlaced", "palette": False, "cmyk": False, "orientation": 1,
                          "read": True, "read_bits_per_pixel": 32, "read_width": 7, "read_height": 5})
        self.assertEqual(objects[1]["picture"]["coding"], "progressive")

    def test_info_short_gives_a_pictures_sides_kind_and_depth_as_read(self):
        colour_picture("RGBA").save(self.path("a.png"))
        colour_picture("L").save(self.path("grey.png"))
        exif = Image.Exif()
        exif[0x0112] = 6
        colour_picture("RGB").save(self.path("b.jpg"), progressive=True, exif=exif)
        colour_picture("RGB").save(self.path("c.webp"), lossless=True)
        names = ["a.png", "grey.png", "b.jpg", "c.webp"]
        done = self.tool("info", "--short", *names)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, self.tool("info", *names).stderr)
        lines = [re.split(r"  +", line) for line in done.stdout.splitlines()]
        mends = "viewer refuses it: tgatool copy mends it"
        self.assertEqual(lines, [
            [name] + fields + ["%d bytes" % os.path.getsize(self.path(name)), mends]
            for name, fields in (("a.png", ["7x5", "colour with alpha", "32-bit", "PNG", "not interlaced"]),
                                 ("grey.png", ["7x5", "grey", "8-bit", "PNG", "not interlaced"]),
                                 ("b.jpg", ["5x7", "colour", "24-bit", "JPEG", "progressive"]),
                                 ("c.webp", ["7x5", "colour", "24-bit", "WebP", "lossless"]))])


def refused_pictures():
    """Damaged, short and enormous pictures: (name, bytes, the reason's start,
    whether the header alone tells, as info reads a picture)."""
    def png_bytes(picture):
        out = io.BytesIO()
        picture.save(out, format="PNG")
        return out.getvalue()

    def saved(picture, **options):
        out = io.BytesIO()
        picture.save(out, **options)
        return out.getvalue()

    png = png_bytes(colour_picture("RGB", 40, 30))
    jpeg = saved(colour_picture("RGB", 40, 30), format="JPEG", quality=90)
    progressive = saved(colour_picture("RGB", 40, 30), format="JPEG", progressive=True)
    webp = saved(colour_picture("RGB", 40, 30), format="WEBP", lossless=True)
    lossy = saved(colour_picture("RGB", 40, 30), format="WEBP", quality=70)

    def ihdr(width, height):
        return png[:16] + struct.pack(">II", width, height) + png[24:29] + struct.pack(
            ">I", zlib.crc32(png[12:16] + struct.pack(">II", width, height) + png[24:29])) + png[33:]

    def damaged(data, at):
        return data[:at] + bytes(b ^ 0x5a for b in data[at:at + 8]) + data[at + 8:]

    sof = jpeg.index(b"\xff\xc0")
    huffman = jpeg.index(b"\xff\xc4")
    return [
        ("short.png", png[:len(png) // 2], "the PNG file ends early", False),
        ("header-only.png", png[:30], "the PNG file ends early", True),
        ("damaged.png", damaged(png, len(png) // 2), "the PNG file is damaged: libpng says", False),
        ("wide.png", ihdr(40000, 3), "the PNG picture is 40000 x 3 pixels: tgatool takes sides of at most 32767", True),
        ("huge.png", ihdr(30000, 30000), "the PNG file of", True),
        ("short.jpg", jpeg[:len(jpeg) // 2], "the JPEG file ends early", False),
        ("short-progressive.jpg", progressive[:len(progressive) * 2 // 3], "the JPEG file ends early", False),
        ("damaged.jpg", jpeg[:huffman + 2] + b"\x00\x03" + jpeg[huffman + 4:], "the JPEG file is damaged: libjpeg says",
         True),
        ("wide.jpg", jpeg[:sof + 5] + struct.pack(">HH", 30, 40000) + jpeg[sof + 9:],
         "the JPEG picture is 40000 x 30 pixels: tgatool takes sides of at most 32767", True),
        ("huge.jpg", jpeg[:sof + 5] + struct.pack(">HH", 30000, 30000) + jpeg[sof + 9:],
         "the JPEG file of %d bytes is too short to hold its 30000 x 30000 pixels" % len(jpeg), True),
        ("short.webp", webp[:len(webp) // 2], "the WebP file ends early", False),
        ("short-lossy.webp", lossy[:len(lossy) // 2], "the WebP file ends early", False),
        ("damaged.webp", damaged(webp, 20), "the WebP file is damaged", True),
        ("signature.png", b"\x89PNG\r\n\x1a\n", "the PNG file ends inside its header", True),
    ]


class Refusals(unittest.TestCase):
    def test_damaged_short_and_enormous_pictures_are_refused_and_nothing_is_written(self):
        with tempfile.TemporaryDirectory() as scratch:
            for name, data, reason, header in refused_pictures():
                with open(os.path.join(scratch, name), "wb") as out:
                    out.write(data)
                for command in ("copy", "grey", "convert", "reflect"):
                    with self.subTest(name=name, command=command):
                        if os.path.exists(os.path.join(scratch, "out.tga")):
                            os.remove(os.path.join(scratch, "out.tga"))
                        done = subprocess.run([TGATOOL, command, name, "out.tga"], cwd=scratch, capture_output=True,
                                              text=True)
                        self.assertEqual(done.returncode, 1)
                        self.assertTrue(done.stderr.startswith("tgatool: %s: %s" % (name, reason)), done.stderr)
                        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                        self.assertFalse(os.path.exists(os.path.join(scratch, "out.tga")))
                with self.subTest(name=name, command="info"):
                    done = subprocess.run([TGATOOL, "info", "--json", name], cwd=scratch, capture_output=True,
                                          text=True)
                    self.assertEqual(done.returncode, 1)
                    report = json.loads(done.stdout)
                    # info reads a picture's header, never its pixels: a fault
                    # past the header is for the commands that read them.
                    if header:
                        self.assertTrue(report["reason"].startswith(reason), report["reason"])
                        self.assertNotEqual(report["decode_status"], 0)
                    else:
                        self.assertEqual(report["reason"], "a %s picture, not a TGA file" % report["format"])
                        self.assertEqual(report["decode_status"], 0)
                    self.assertEqual(report["picture"]["read"], not header)


if __name__ == "__main__":
    TGATOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
