#!/usr/bin/python3
"""texturen as a user meets it: run in a directory with or without "textur.tga",
watched from outside with the X tools (xdotool for the window and real key
events, ImageMagick's import for the frames) on an X server of the test's own,
and ended as a user ends it, by closing its window.

    test_program.py TEXTUREN DEFAULT_TEXTURE HOSTILE_DIR [unittest arguments, e.g. Refusals]

HOSTILE_DIR holds the files HostileTextures feeds it (the fuzz seed corpus).
Every run must end silently: in the sanitizer build a report or a leak would be
printed, so an empty output and the exit status are its checks too.

Mesa's software renderer draws the same frame for the same binary and input, so
frames of one viewer are compared exactly. The X server, the viewer's window and
the judges of its frames are program_driver.py's.
"""

import os
import subprocess
import sys
import tempfile
import unittest

import program_driver
from program_driver import (WAIT_SECONDS, PrivateX, Viewer, assert_ground_above_sky,
                            assert_sky_above_chequered_ground, colour_masks, count, filled_tga_file, grey_pixels,
                            landscape_pixels, same, show_texture, tga_file, without_display)

# The commands of a texture made by hand (docs/textures.md), which the tool
# tier's picture tests read too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tool"))
from test_pictures import by_hand_commands  # noqa: E402

DEFAULT_TEXTURE = ""
HOSTILE_DIR = ""


class Refusals(unittest.TestCase):
    """Textures the viewer cannot show end it with status 255 before any window.

    Run without a display: a viewer that tried to open its window would end with
    GLUT's own message and status instead.
    """

    def run_in(self, texture_bytes):
        with tempfile.TemporaryDirectory() as directory:
            if texture_bytes is not None:
                with open(os.path.join(directory, "textur.tga"), "wb") as out:
                    out.write(texture_bytes)
            return subprocess.run([program_driver.TEXTUREN], cwd=directory, env=without_display(),
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)

    def test_unusable_textures_end_it_silently_with_255(self):
        colour_map = bytes(3 * 4)
        cases = {
            "no textur.tga": None,
            "colour-mapped": tga_file(1, 4, 4, 8, bytes(16), colour_map, 4),
            "run-length encoded": tga_file(10, 4, 4, 24, bytes((0x83, 1, 2, 3)) * 4),
            "16-bit": tga_file(2, 4, 4, 16, bytes(32)),
            "0 pixels wide": tga_file(2, 0, 4, 24),
            "0 rows high": tga_file(2, 4, 0, 24),
        }
        for name, texture in cases.items():
            with self.subTest(name):
                result = self.run_in(texture)
                self.assertEqual(result.returncode, 255)
                self.assertEqual(result.stdout + result.stderr, b"")

    def test_a_valid_texture_gets_as_far_as_the_display(self):
        # The check above means something: with a texture it can use, the viewer
        # goes on to open its window and fails in GLUT, differently.
        with open(DEFAULT_TEXTURE, "rb") as texture:
            result = self.run_in(texture.read())
        self.assertNotIn(result.returncode, (0, 255))
        self.assertIn(b"display", result.stderr)


class Window(unittest.TestCase):
    """The viewer on the default texture: its window, frames and keys."""

    @classmethod
    def setUpClass(cls):
        cls.x = PrivateX()
        cls.addClassCleanup(cls.x.stop)
        with open(DEFAULT_TEXTURE, "rb") as texture:
            cls.viewer = Viewer(cls.x, texture.read())
        cls.addClassCleanup(cls.viewer.remove)
        cls.viewer.assert_shown()
        cls.first = cls.viewer.settled_frame()
        window = cls.viewer.window
        cls.name = cls.viewer.tool("xdotool", "getwindowname", window).strip()
        cls.geometry = dict(line.split("=") for line in
                            cls.viewer.tool("xdotool", "getwindowgeometry", "--shell", window).split())

    @classmethod
    def tearDownClass(cls):
        # After all the keys and resizes, closing the window still ends the viewer
        # silently (in the sanitizer build: with no leaks).
        status = cls.viewer.close()
        printed = cls.viewer.printed()
        if status != 0 or printed:
            raise AssertionError("closing the window: status %r, printed %r" % (status, printed.decode()))

    def setUp(self):
        # Once a fault has ended the viewer, the tests after it fail at once.
        self.viewer.assert_running()

    def tearDown(self):
        # Every test leaves the viewer as it found it, and it printed nothing.
        self.assertEqual(self.viewer.printed(), b"")
        self.assertIsNone(self.viewer.process.poll(), "texturen has ended")

    def back_to_first(self, what):
        self.viewer.wait_for(lambda frame: same(frame, self.first), what)

    def test_window_is_titled_texturen_at_30_30_and_800_by_600(self):
        self.assertEqual(self.name, "Texturen")
        self.assertEqual((self.geometry["X"], self.geometry["Y"]), ("30", "30"))
        self.assertEqual((self.geometry["WIDTH"], self.geometry["HEIGHT"]), ("800", "600"))
        self.assertEqual(self.first.size, (800, 600))

    def test_first_frame_is_the_lit_textured_teapot_centred_on_black(self):
        left, top, right, bottom = box = self.first.getbbox()
        # The teapot is a little wider to the spout's side than to the handle's.
        self.assertLess(abs((left + right) / 2 - 400), 40, box)
        self.assertLess(abs((top + bottom) / 2 - 300), 40, box)
        self.assertTrue(400 < right - left < 700 and 200 < bottom - top < 450, box)
        self.assertGreater(left, 50, "a black border all round")
        self.assertGreater(top, 50)
        # A white highlight: the sun's reflection.
        self.assertGreater(count(self.first.convert("L").point(lambda v: 255 if v > 200 else 0)), 20)
        assert_sky_above_chequered_ground(self, self.first, "first frame")

    def test_arrow_keys_turn_the_teapot_and_opposite_keys_turn_it_back(self):
        for turn, back in (("Right", "Left"), ("Left", "Right"), ("Up", "Down"), ("Down", "Up")):
            with self.subTest(turn):
                self.viewer.keys(turn)
                self.viewer.wait_for(lambda frame: not same(frame, self.first), "after " + turn)
                self.viewer.keys(back)
                self.back_to_first("after %s then %s" % (turn, back))

    def test_other_keys_leave_the_frame_as_it_was(self):
        # Keys are handled in order: once Right then Left have brought the first
        # frame back, the keys before them have been handled too, and turned nothing.
        self.viewer.keys("F1", "F5", "Home", "a", "space", "Escape", "Return")
        self.viewer.keys("Right")
        turned = self.viewer.wait_for(lambda frame: not same(frame, self.first), "after Right")
        self.viewer.keys("Left")
        self.back_to_first("after the other keys, Right and Left")
        self.viewer.keys("Right")
        self.viewer.wait_for(lambda frame: same(frame, turned), "after Right once more")
        self.viewer.keys("Left")
        self.back_to_first("after Left once more")

    def test_resize_keeps_the_teapot_size_shape_and_orientation(self):
        self.viewer.keys("Down", "Right")
        turned = self.viewer.wait_for(lambda frame: not same(frame, self.first), "after Down, Right")
        self.addCleanup(self.viewer.tool, "xdotool", "windowsize", self.viewer.window, "800", "600")
        # Narrower, as high: the teapot stays as large and moves with the centre.
        self.viewer.tool("xdotool", "windowsize", self.viewer.window, "600", "600")
        self.viewer.wait_for(lambda frame: frame.size == (600, 600), "600 x 600")
        narrow = self.viewer.settled_frame()
        left, top, right, bottom = turned.getbbox()
        n_left, n_top, n_right, n_bottom = narrow.getbbox()
        self.assertLessEqual(abs((n_right - n_left) - (right - left)), 2)
        self.assertLessEqual(abs((n_bottom - n_top) - (bottom - top)), 2)
        self.assertLessEqual(abs(n_left - (left - 100)), 1)
        self.assertLessEqual(abs(n_top - top), 1)
        # Half as large each way: half the teapot, same shape.
        self.viewer.tool("xdotool", "windowsize", self.viewer.window, "400", "300")
        self.viewer.wait_for(lambda frame: frame.size == (400, 300), "400 x 300")
        small = self.viewer.settled_frame()
        s_left, s_top, s_right, s_bottom = small.getbbox()
        self.assertLessEqual(abs(2 * (s_right - s_left) - (right - left)), 4)
        self.assertLessEqual(abs(2 * (s_bottom - s_top) - (bottom - top)), 4)
        # Back to the old size, the old frame: the turns were kept.
        self.viewer.tool("xdotool", "windowsize", self.viewer.window, "800", "600")
        self.viewer.wait_for(lambda frame: same(frame, turned), "back at 800 x 600")
        self.viewer.keys("Left", "Up")
        self.back_to_first("after Left, Up")

    def test_frames_follow_the_window_down_to_one_pixel_and_keys_turn_at_every_size(self):
        window = self.viewer.window
        self.addCleanup(self.viewer.tool, "xdotool", "windowsize", window, "800", "600")
        self.viewer.keys("Right")
        turned = self.viewer.wait_for(lambda frame: not same(frame, self.first), "after Right")
        self.viewer.keys("Left")
        self.back_to_first("after Right, Left")
        # Odd and larger than at the start, then smaller: drawn at the window's
        # size, and the keys turn the teapot there.
        for width, height in ((1023, 767), (640, 480)):
            with self.subTest("%d x %d" % (width, height)):
                self.viewer.tool("xdotool", "windowsize", window, str(width), str(height))
                self.viewer.wait_for(lambda frame: frame.size == (width, height), "%d x %d" % (width, height))
                settled = self.viewer.settled_frame()
                self.viewer.keys("Right")
                self.viewer.wait_for(lambda frame: frame.size == (width, height) and not same(frame, settled),
                                     "turned at %d x %d" % (width, height))
                self.viewer.keys("Left")
                self.viewer.wait_for(lambda frame: same(frame, settled), "turned back at %d x %d" % (width, height))
        # A single pixel shows nothing, but a key pressed then is not lost: back
        # at 800 x 600 the teapot shows the turn.
        self.viewer.tool("xdotool", "windowsize", window, "1", "1")
        self.viewer.wait_for(lambda frame: frame.size == (1, 1), "1 x 1")
        self.viewer.keys("Right")
        self.viewer.tool("xdotool", "windowsize", window, "800", "600")
        self.viewer.wait_for(lambda frame: same(frame, turned), "back at 800 x 600 after Right at 1 x 1")
        self.viewer.keys("Left")
        self.back_to_first("after Left")


class DefaultTextureTurned(unittest.TestCase):
    """The sphere map is worked out in eye space, so the reflection stays with the
    viewer while the teapot turns under it: whatever faces up shows the sky."""

    def test_sky_above_and_chequered_ground_below_after_turns(self):
        x = PrivateX()
        self.addCleanup(x.stop)
        with open(DEFAULT_TEXTURE, "rb") as texture:
            viewer = Viewer(x, texture.read())
        self.addCleanup(viewer.remove)
        viewer.assert_shown()
        shown = viewer.settled_frame()
        turns = (("40 degrees left", ["Left"] * 20),
                 ("then 20 degrees up", ["Up"] * 10),
                 ("then down again, and on to 40 degrees right", ["Down"] * 10 + ["Right"] * 40))
        for name, keys in turns:
            with self.subTest(name):
                viewer.keys(*keys)
                before, previous = shown, [None]

                def turned_and_steady(frame):
                    steady = previous[0] is not None and same(frame, previous[0]) and not same(frame, before)
                    previous[0] = frame
                    return steady

                shown = viewer.wait_for(turned_and_steady, "turned " + name)
                assert_sky_above_chequered_ground(self, shown, name)
        self.assertEqual(viewer.close(), 0)
        self.assertEqual(viewer.printed(), b"")


class OtherTextures(unittest.TestCase):
    """Pictures of odd sizes and the other depths the viewer takes."""

    def show(self, texture_bytes):
        return show_texture(self, texture_bytes)

    def test_32_bit_picture_of_odd_size_is_reflected(self):
        frame = self.show(tga_file(2, 33, 17, 32, landscape_pixels(33, 17, 4)))
        sky, ground = colour_masks(frame)
        self.assertGreater(count(sky), 1000)
        self.assertGreater(count(ground), 1000)

    def test_photo_made_into_a_texture_by_hand_as_the_notes_say_shows_the_right_way_up(self):
        with tempfile.TemporaryDirectory() as directory:
            photo, texture = os.path.join(directory, "photo.jpg"), os.path.join(directory, "textur.tga")
            # A landscape photo, wider than high: sky over ground, a red sun top left.
            subprocess.run(["/usr/bin/convert", "-size", "300x200", "xc:rgb(40,140,230)",
                            "-fill", "rgb(90,170,60)", "-draw", "rectangle 0,110 299,199",
                            "-fill", "red", "-draw", "circle 40,30 55,30", photo], check=True)
            # The command of docs/textures.md, word for word.
            command = next(c for c in by_hand_commands() if "-extent 512x512" in c)
            subprocess.run(["bash", "-c", "set -o pipefail; " + command], cwd=directory, check=True)
            with open(texture, "rb") as made:
                texture_bytes = made.read()
        self.assertEqual(texture_bytes[2], 2)  # true-colour, uncompressed
        self.assertEqual(texture_bytes[16], 24)
        assert_ground_above_sky(self, self.show(texture_bytes))

    def test_8_bit_grey_picture_of_odd_size_is_reflected_in_grey(self):
        frame = self.show(tga_file(3, 31, 9, 8, grey_pixels(31, 9)))
        self.assertIsNotNone(frame.getbbox())
        sky, ground = colour_masks(frame)
        self.assertEqual(count(sky), 0)  # grey times the yellowish light: no blue


class HostileTextures(unittest.TestCase):
    """Whatever textur.tga holds, the viewer ends at once with status 255, or
    draws a frame and ends with 0 when its window is closed; silently each time.
    Never a crash, a sanitizer report or a hang."""

    @classmethod
    def setUpClass(cls):
        cls.x = PrivateX()
        cls.addClassCleanup(cls.x.stop)

    def outcome(self, texture_bytes, judge_frame=True):
        """ "refused" or "shown", once the viewer has ended."""
        viewer = Viewer(self.x, texture_bytes)
        try:
            if viewer.window is None:
                status, result = viewer.process.wait(), "refused"
                self.assertEqual(status, 255, "ended before any window")
            else:
                if judge_frame:
                    viewer.wait_for(lambda frame: frame.getbbox() is not None, "drawn")
                else:
                    self.assertEqual(viewer.frame().size, (800, 600))
                status, result = viewer.close(), "shown"
                self.assertEqual(status, 0, "closing the window")
            self.assertEqual(viewer.printed(), b"")
            return result
        finally:
            viewer.remove()

    def test_fuzz_seed_corpus(self):
        names = sorted(os.listdir(HOSTILE_DIR))
        self.assertGreater(len(names), 10, HOSTILE_DIR)
        outcomes = set()
        for name in names:
            with self.subTest(name):
                with open(os.path.join(HOSTILE_DIR, name), "rb") as hostile:
                    outcomes.add(self.outcome(hostile.read()))
        # The corpus holds both kinds, so both paths were taken.
        self.assertEqual(outcomes, {"refused", "shown"})

    def test_largest_and_smallest_sizes_are_shown(self):
        # The largest width and height a file can hold, and a single pixel.
        for name, texture in (("32767 x 2, 24-bit", filled_tga_file(2, 32767, 2, 24)),
                              ("2 x 32767, 8-bit grey", filled_tga_file(3, 2, 32767, 8)),
                              ("1 x 1, 32-bit", filled_tga_file(2, 1, 1, 32))):
            with self.subTest(name):
                self.assertEqual(self.outcome(texture), "shown")
        # A row wider than the largest texture Mesa takes (16384): gluBuild2DMipmaps
        # reports success but scales it to black, so the teapot is drawn black on
        # black. Shown, not crashed: its frame is captured but not judged.
        with self.subTest("32767 x 1, 24-bit"):
            self.assertEqual(self.outcome(filled_tga_file(2, 32767, 1, 24), judge_frame=False), "shown")


if __name__ == "__main__":
    program_driver.TEXTUREN, DEFAULT_TEXTURE, HOSTILE_DIR = (os.path.abspath(path) for path in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
