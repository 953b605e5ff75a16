#!/usr/bin/python3
"""The native viewer's frame after arrow keys, for the browser test: texturen
on TEXTURE (as its textur.tga) on a private Xvfb, sent KEYs by xdotool, its
settled frame written to OUT as bare R, G, B bytes, rows top first. The
display tests' own driver (tests/display/program_driver.py) runs it.

    turned_frame.py TEXTUREN TEXTURE OUT KEY...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "display"))
import program_driver  # noqa: E402

program_driver.TEXTUREN, texture, out, keys = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
x = program_driver.PrivateX()
try:
    with open(texture, "rb") as picture:
        viewer = program_driver.Viewer(x, picture.read())
    try:
        viewer.assert_shown()
        viewer.settled_frame()
        viewer.keys(*keys)
        frame = viewer.settled_frame()
        with open(out, "wb") as pixels:
            pixels.write(frame.tobytes())
    finally:
        viewer.remove()
finally:
    x.stop()
