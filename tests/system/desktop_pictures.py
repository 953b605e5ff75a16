#!/usr/bin/python3
"""TGA files as real tools write them, and an icon and a cursor, for the tests that
ask a desktop's own type detection which reader a file goes to (Qt's plugins by
content, shared-mime-info through GIO and gdk-pixbuf):

    desktop_pictures.py OUT_DIR TGATOOL

writes into OUT_DIR: im-*.tga (ImageMagick), pil-*.tga (Pillow), texturen-*.tga
(tgatool convert), hand-*.tga (headers that the tools above do not write but the
decoder reads: 15 and 16 bits, true-colour and grey-scale files that carry a
colour map, uncompressed and run-length encoded, a 10-byte ID), and icon.ico
(ImageMagick) and cursor.cur (that icon as a cursor).
Most of the TGA files begin 00 00 02 00, as a cursor's directory does.
"""

import os
import struct
import subprocess
import sys

WIDTH, HEIGHT = 7, 5


def header(id_length, map_type, image_type, map_length, map_bits, bits, descriptor=0):
    return struct.pack("<BBBHHBHHHHBB", id_length, map_type, image_type, 0, map_length, map_bits, 0, 0, WIDTH, HEIGHT,
                       bits, descriptor)


def hand_made():
    pixels = WIDTH * HEIGHT
    colour_map = bytes(range(4 * 3))
    return {
        "hand-15.tga": header(0, 0, 2, 0, 0, 15) + bytes([0x1F, 0x7C]) * pixels,
        "hand-16-alpha.tga": header(0, 0, 2, 0, 0, 16, 1) + bytes([0xE0, 0x83]) * pixels,
        "hand-24-with-map.tga": header(0, 1, 2, 4, 24, 24) + colour_map + bytes([10, 20, 30]) * pixels,
        "hand-24-rle-with-map.tga": header(0, 1, 10, 4, 24, 24) + colour_map + bytes([0x80 | (pixels - 1), 10, 20, 30]),
        "hand-grey-with-map.tga": header(0, 1, 3, 4, 24, 8) + colour_map + bytes([77]) * pixels,
        "hand-grey-rle-with-map.tga": header(0, 1, 11, 4, 24, 8) + colour_map + bytes([0x80 | (pixels - 1), 77]),
        "hand-15-rle.tga": header(0, 0, 10, 0, 0, 15) + bytes([0x80 | (pixels - 1), 0x1F, 0x7C]),
        "hand-id-10.tga": header(10, 0, 2, 0, 0, 24) + b"ten bytes!" + bytes([1, 2, 3]) * pixels,
        "hand-32-top.tga": header(0, 0, 2, 0, 0, 32, 0x28) + bytes([1, 2, 3, 255]) * pixels,
    }


def main():
    out, tgatool = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    base = os.path.join(out, "base.png")
    subprocess.run(["/usr/bin/convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "gradient:red-blue", base], check=True)
    magick = {
        "true-colour": ["-type", "TrueColor"],
        "alpha": ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel", "-type", "TrueColorAlpha"],
        "grey": ["-type", "Grayscale"],
        "palette": ["-type", "Palette"],
    }
    for name, options in magick.items():
        for rle in (False, True):
            target = os.path.join(out, "im-%s%s.tga" % (name, "-rle" if rle else ""))
            subprocess.run(["/usr/bin/convert", base] + options + (["-compress", "RLE"] if rle else []) + [target],
                           check=True)
    from PIL import Image
    picture = Image.open(base).convert("RGB")
    for mode in ("RGB", "RGBA", "L", "P"):
        for rle in (False, True):
            picture.convert(mode).save(os.path.join(out, "pil-%s%s.tga" % (mode, "-rle" if rle else "")), rle=rle)
    true_colour = os.path.join(out, "im-true-colour.tga")
    for name, options in {"plain": [], "rle": ["--rle"], "top-left": ["--top-left"], "colour-map": ["--colour-map"],
                          "tga2": ["--tga2"], "id": ["--id", "picture"]}.items():
        subprocess.run([tgatool, "convert"] + options + [true_colour, os.path.join(out, "texturen-%s.tga" % name)],
                       check=True, stdout=subprocess.DEVNULL)
    for name, data in hand_made().items():
        with open(os.path.join(out, name), "wb") as file:
            file.write(data)
    icon = os.path.join(out, "icon.ico")
    subprocess.run(["/usr/bin/convert", "-size", "16x8", "xc:red", icon], check=True)
    with open(icon, "rb") as file:
        cursor = bytearray(file.read())
    cursor[2] = 2  # a cursor's directory: type 2, the entry's hot spot (2, 1) in place of planes and bits
    cursor[10:14] = struct.pack("<HH", 2, 1)
    with open(os.path.join(out, "cursor.cur"), "wb") as file:
        file.write(cursor)
    os.remove(base)


if __name__ == "__main__":
    main()
