#!/usr/bin/python3
"""tgatool show on a display: the viewer's window opens on the picture, shows
what the viewer shows of the texture show made, and closing it ends show with
the viewer's status and no directory left behind; a signal or a kill to show
ends the viewer too. On an X server of the test's own, as test_program.py runs
the viewer.

    test_show_window.py TEXTUREN TGATOOL [unittest arguments]
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tool"))

import program_driver
from program_driver import PrivateX, Viewer, assert_ground_above_sky, landscape_pixels, same, tga_file
from show_driver import started_with

TGATOOL = ""

SKY, GROUND, RED = (40, 120, 240), (60, 170, 60), (220, 40, 40)


class Shown(Viewer):
    """tgatool show ARGUMENTS on `x`, its window found and focused as Viewer
    finds the viewer's; `process` is show itself."""

    def __init__(self, x, tmp, *arguments):
        self.x = x
        self.directory = tempfile.mkdtemp(prefix="texturen-show-")
        self.start([TGATOOL, "show", *arguments],
                   dict(x.env, TEXTUREN_VIEWER=program_driver.TEXTUREN, TMPDIR=tmp))


def gone_within(tmp, seconds):
    deadline = time.monotonic() + seconds
    while started_with(tmp) and time.monotonic() < deadline:
        time.sleep(0.02)
    return started_with(tmp) == []


class ShowWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = PrivateX()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)

    def show(self, *arguments):
        shown = Shown(self.x, self.tmp, *arguments)
        self.addCleanup(shown.remove)
        shown.assert_shown()
        return shown

    def test_a_photo_shows_as_the_viewer_shows_its_map_and_closing_ends_show(self):
        photo = Image.new("RGB", (45, 30), SKY)
        photo.paste(GROUND, (0, 18, 45, 30))
        photo.paste(RED, (3, 3, 12, 9))
        picture = os.path.join(self.dir, "photo.tga")
        photo.save(picture)
        shown = self.show(picture)
        # Its texture in the private directory while the window is open.
        (directory,) = os.listdir(self.tmp)
        self.assertEqual(os.listdir(os.path.join(self.tmp, directory)), ["textur.tga"])
        self.assertEqual(os.stat(os.path.join(self.tmp, directory)).st_mode & 0o777, 0o700)
        frame = shown.settled_frame()
        self.assertEqual(shown.close(), 0, shown.how_it_ended())
        self.assertEqual(os.listdir(self.tmp), [])

        reflected = os.path.join(self.dir, "map.tga")
        subprocess.run([TGATOOL, "reflect", picture, reflected], check=True)
        with open(reflected, "rb") as texture:
            viewer = Viewer(self.x, texture.read())
        self.addCleanup(viewer.remove)
        viewer.assert_shown()
        self.assertTrue(same(frame, viewer.settled_frame()), "show's frame is not the viewer's of reflect's map")

    def test_a_landscape_as_it_is_shows_its_ground_above_its_sky(self):
        # As the viewer shows a landscape laid on: the top of the body reflects the
        # picture's bottom rows.
        landscape = os.path.join(self.dir, "landscape.tga")
        with open(landscape, "wb") as out:
            out.write(tga_file(2, 63, 31, 24, landscape_pixels(63, 31, 3)))
        shown = self.show("--as-is", landscape)
        assert_ground_above_sky(self, shown.settled_frame())
        self.assertEqual(shown.close(), 0, shown.how_it_ended())
        self.assertEqual(os.listdir(self.tmp), [])

    def test_a_signal_or_a_kill_to_show_ends_its_viewer(self):
        # As Ctrl-C in a terminal, a closed terminal, kill, and kill -9: show
        # ends by the signal, and the viewer's window goes with it.
        landscape = os.path.join(self.dir, "landscape.tga")
        with open(landscape, "wb") as out:
            out.write(tga_file(2, 63, 31, 24, landscape_pixels(63, 31, 3)))
        for signal_number in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal_number.name):
                shown = self.show("--as-is", landscape)
                self.assertNotEqual(started_with(self.tmp), [])
                shown.process.send_signal(signal_number)
                self.assertEqual(shown.process.wait(timeout=30), -signal_number, shown.how_it_ended())
                self.assertTrue(gone_within(self.tmp, 10), "the viewer outlived show")
                if signal_number == signal.SIGKILL:
                    # Only KILL, which gives show no moment, leaves the directory.
                    subprocess.run(["rm", "-rf", "--", *(os.path.join(self.tmp, name) for name in os.listdir(self.tmp))],
                                   check=True)
                self.assertEqual(os.listdir(self.tmp), [])


if __name__ == "__main__":
    program_driver.TEXTUREN, TGATOOL = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
