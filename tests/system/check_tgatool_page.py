#!/usr/bin/env python3
"""docs/tgatool.md's sample of 'tgatool info' is what the tool prints for the
file it describes (a 300 x 200 run-length encoded 24-bit textur.tga, written by
Pillow), line for line: a field the tool gains shows here.

    check_tgatool_page.py TGATOOL SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

TGATOOL = ""
ROOT = ""


def page_sample():
    """The indented block of the page that begins with 'textur.tga'."""
    with open(os.path.join(ROOT, "docs", "tgatool.md")) as page:
        lines = page.read().splitlines()
    start = lines.index("    textur.tga")
    block = []
    for line in lines[start:]:
        if not line.startswith("    "):
            break
        block.append(line[4:])
    return block


class InfoSample(unittest.TestCase):
    def test_the_page_shows_what_info_prints(self):
        with tempfile.TemporaryDirectory() as scratch:
            Image.new("RGB", (300, 200), (30, 90, 200)).save(os.path.join(scratch, "textur.tga"),
                                                             compression="tga_rle")
            printed = subprocess.run([TGATOOL, "info", "textur.tga"], cwd=scratch, capture_output=True, text=True)
        self.assertEqual(printed.returncode, 1, printed.stderr)
        self.assertEqual(page_sample(), printed.stdout.splitlines())


if __name__ == "__main__":
    TGATOOL, ROOT = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
