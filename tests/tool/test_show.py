#!/usr/bin/python3
"""tgatool show as a user meets it: the texture made in a private directory that
goes when the viewer ends, the viewer's exit status handed on, refusals, the
line without a display, and --png on a private Xvfb. A stand-in viewer
(show_driver.py) notes what the viewer would be given; the Capture tests run
the real one.

    test_show.py TGATOOL [TEXTUREN] [unittest arguments, e.g. ShowCommand]

Pictures are written by Pillow, which writes TGA files the right way up.
"""

import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest

from PIL import Image

from show_driver import Shows, default_signals, handed, tgatool_reads

TGATOOL = ""
TEXTUREN = ""

SKY, GROUND, RED = (40, 120, 240), (60, 170, 60), (220, 40, 40)


def photo(width=45, height=30):
    """Sky over ground with a red patch top left: a flip or a mirror shows."""
    picture = Image.new("RGB", (width, height), SKY)
    picture.paste(GROUND, (0, height * 3 // 5, width, height))
    picture.paste(RED, (3, 3, width // 4, height // 3))
    return picture


def pixels_of(tga):
    """Width, height, bits and pixel bytes of an uncompressed TGA file without ID."""
    with open(tga, "rb") as made:
        data = made.read()
    width, height = struct.unpack("<HH", data[12:16])
    return width, height, data[16], data[18:18 + width * height * data[16] // 8]


class ShowCommand(unittest.TestCase):
    def setUp(self):
        self.shows = Shows(self, TGATOOL)
        photo().save(self.shows.path("photo.tga"))

    def assert_nothing_left(self):
        self.assertEqual(self.shows.left_behind(), [])

    def test_the_texture_is_made_in_a_private_directory_that_goes_with_the_viewer(self):
        run = self.shows.run("--as-is", "photo.tga")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.viewer_ran)
        self.assertEqual(os.path.dirname(run.directory), self.shows.tmp)
        self.assertEqual(run.mode, "700")
        self.assertEqual(run.files, ["textur.tga"])
        self.assert_nothing_left()
        self.assertEqual((run.stdout, run.stderr), ("", ""))

    def test_the_viewer_s_exit_status_is_show_s(self):
        for status in (0, 1, 3, 255):
            with self.subTest(status=status):
                run = self.shows.run("--as-is", "photo.tga", status=status)
                self.assertEqual(run.returncode, status)
                self.assert_nothing_left()
                # 255 is the viewer's silent refusal of its texture: show words it.
                self.assertEqual("could not use the texture" in run.stderr, status == 255, run.stderr)

    def test_each_mode_lays_on_what_its_command_makes(self):
        # The photo and the panorama as tgatool reflect maps them; --as-is the
        # picture itself, as tgatool copy writes it.
        # A picture wider than any the maps read takes the same way to them too.
        photo(5000, 9).save(self.shows.path("wide.tga"))
        for name, options, command in (("photo.tga", (), ["reflect"]),
                                       ("photo.tga", ("--panorama",), ["reflect", "--panorama"]),
                                       ("wide.tga", (), ["reflect"]),
                                       ("wide.tga", ("--panorama",), ["reflect", "--panorama"]),
                                       ("photo.tga", ("--as-is",), ["copy"])):
            with self.subTest(name=name, options=options):
                expected = self.shows.path("expected.tga")
                subprocess.run([TGATOOL, *command, self.shows.path(name), expected], check=True)
                run = self.shows.run(*options, name)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(expected, "rb") as want, open(run.texture, "rb") as got:
                    self.assertEqual(got.read(), want.read())

    def test_a_picture_from_standard_input_is_shown(self):
        with open(self.shows.path("photo.tga"), "rb") as picture:
            result = subprocess.run([TGATOOL, "show", "--as-is", "-"], stdin=picture, capture_output=True,
                                    env=dict(os.environ, DISPLAY=":97", TEXTUREN_VIEWER=self.shows.viewer,
                                             TMPDIR=self.shows.tmp, SHOW_RECORD=self.shows.path("stdin")))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(pixels_of(self.shows.path("stdin.tga"))[:3], (45, 30, 24))

    def test_refused_pictures_run_no_viewer_and_say_why(self):
        gif = b"GIF89a" + bytes(40)
        cases = {
            "no picture": ("notes.tga", b"not a picture, but long enough for a header\n", "notes.tga: "),
            # A picture is read by what it is, not by its name.
            "a GIF named .tga": ("gif_renamed.tga", gif, "gif_renamed.tga is a GIF picture, not a TGA file"),
            "empty": ("empty.tga", b"", "empty.tga: "),
            "no pixels": ("none.tga", struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 24, 0),
                          "holds no pixels"),
        }
        for name, (file_name, data, said) in cases.items():
            with self.subTest(name):
                with open(self.shows.path(file_name), "wb") as out:
                    out.write(data)
                run = self.shows.run(file_name)
                self.assertEqual(run.returncode, 1)
                self.assertFalse(run.viewer_ran)
                self.assertIn(said, run.stderr)
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assert_nothing_left()
        with self.subTest("missing"):
            run = self.shows.run("missing.tga")
            self.assertEqual((run.returncode, run.viewer_ran), (1, False))
            self.assertIn("missing.tga", run.stderr)

    def test_a_png_named_tga_is_read_as_the_png_it_is_or_told_apart(self):
        photo().save(self.shows.path("png_renamed.tga"), format="PNG")
        run = self.shows.run("--as-is", "png_renamed.tga")
        if tgatool_reads(TGATOOL, "png"):
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(pixels_of(run.texture), pixels_of(self.shows.path("photo.tga")))
        else:
            self.assertEqual(run.returncode, 1)
            self.assertFalse(run.viewer_ran)
            self.assertIn("png_renamed.tga is a PNG picture, not a TGA file", run.stderr)

    def test_other_pictures_are_reflected_as_their_tga_files(self):
        # The map of a PNG or a JPEG is the map of the pixels tgatool reads of it.
        for extension in ("png", "jpg", "webp"):
            with self.subTest(extension):
                if not tgatool_reads(TGATOOL, extension):
                    self.skipTest("this tgatool reads no %s pictures yet" % extension)
                picture = self.shows.path("photo." + extension)
                photo().save(picture)
                same = self.shows.path("same.tga")
                subprocess.run([TGATOOL, "copy", picture, same], check=True)
                for options in ((), ("--panorama",)):
                    expected = self.shows.path("expected.tga")
                    subprocess.run([TGATOOL, "reflect", *options, same, expected], check=True)
                    run = self.shows.run(*options, picture)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    with open(expected, "rb") as want, open(run.texture, "rb") as got:
                        self.assertEqual(got.read(), want.read())

    def test_without_a_display_one_line_says_so_and_names_png(self):
        for display in (None, ""):
            with self.subTest(display=display):
                run = self.shows.run("--as-is", "photo.tga", display=display)
                self.assertEqual(run.returncode, 1)
                self.assertFalse(run.viewer_ran)
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assertIn("no display", run.stderr)
                self.assertIn("--png OUT", run.stderr)
                self.assert_nothing_left()

    def test_wrong_command_lines_are_usage_errors(self):
        for arguments in (["--as-is", "--panorama", "photo.tga"], ["--panorama", "--as-is", "photo.tga"],
                          ["--png"], ["--png", "-", "photo.tga"], [], ["photo.tga", "photo.tga"],
                          ["--mirror", "photo.tga"]):
            with self.subTest(arguments):
                run = self.shows.run(*arguments)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("Usage: tgatool show", run.stderr)
                self.assertFalse(run.viewer_ran)
        # The frame is a PNG file, and its name says so, as convert's outputs do.
        for out in ("frame.tga", "frame", "frame.png.tga", ".png"):
            with self.subTest(out=out):
                run = self.shows.run("--png", out, "photo.tga")
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("'%s'" % out, run.stderr)
                self.assertIn(".png", run.stderr.splitlines()[0])
                self.assertFalse(run.viewer_ran)
                self.assertFalse(os.path.exists(self.shows.path(out)))
                self.assertEqual(self.shows.left_behind(), [])

    def test_the_viewer_beside_tgatool_comes_before_the_path(self):
        # As in an installed tree, wherever it was moved: bin/tgatool, bin/texturen.
        with open(TGATOOL, "rb") as program:
            if program.read(4) != b"\x7fELF":
                self.skipTest("tgatool runs through a script here (an emulator), not from its own place")
        bin_dir = self.shows.path("bin")
        os.mkdir(bin_dir)
        shutil.copy(TGATOOL, os.path.join(bin_dir, "tgatool"))
        shutil.copy(self.shows.viewer, os.path.join(bin_dir, "texturen"))
        run = self.shows.run("--as-is", "photo.tga", viewer="", tgatool=os.path.join(bin_dir, "tgatool"),
                             PATH="/nonexistent:" + os.environ.get("PATH", ""))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.viewer_ran)

    def test_without_a_viewer_the_picture_comes_first_then_every_way_to_name_one(self):
        # A copy of tgatool away from its build tree, with no viewer beside it
        # or on the PATH.
        with open(TGATOOL, "rb") as program:
            if program.read(4) != b"\x7fELF":
                self.skipTest("tgatool runs through a script here (an emulator), not from its own place")
        usage = subprocess.run([TGATOOL, "show", "--help"], capture_output=True, text=True).stdout
        bin_dir = self.shows.path("elsewhere")
        os.mkdir(bin_dir)
        copy = os.path.join(bin_dir, "tgatool")
        shutil.copy(TGATOOL, copy)
        lonely = dict(viewer="", tgatool=copy, PATH=self.shows.path("nothing"))
        run = self.shows.run("--as-is", "missing.tga", **lonely)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
        self.assertIn("missing.tga", run.stderr)
        run = self.shows.run("--as-is", "photo.tga", **lonely)
        if "viewer texturen" not in run.stderr and run.returncode == 0:
            self.skipTest("a viewer is installed where this tgatool looks for one")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
        for way in ("TEXTUREN_VIEWER", "beside tgatool", bin_dir, "PATH"):
            self.assertIn(way, run.stderr)
        self.assertEqual(self.shows.left_behind(), [])


class Interrupted(unittest.TestCase):
    """INT, TERM and HUP at random moments of show's start (the texture made,
    its directory, the X server, the viewer) and after: show ends by that
    signal, and neither a program it started nor its directory is left. KILL
    leaves no program either. With the stand-in, and with the real viewer where
    it is given, whose frame is waited for."""

    RUNS = 12

    def setUp(self):
        self.shows = Shows(self, TGATOOL)
        # Large enough that making the texture takes a while of its own.
        photo(1600, 1200).save(self.shows.path("photo.tga"))
        self.random = random.Random(int(os.environ.get("SHOW_SEED", "0")) or None)

    def until_the_viewer_runs(self, *arguments):
        """Seconds from show's start to the stand-in's, for the signals' moments."""
        begun = time.monotonic()
        show, record = self.shows.start(*arguments)
        while not os.path.exists(record + ".tga") and show.poll() is None:
            time.sleep(0.002)
        took = time.monotonic() - begun
        show.terminate()
        show.wait(timeout=30)
        return took

    def assert_all_gone(self, show, what):
        self.assertEqual(self.shows.programs_within(2), [], what)
        self.assertEqual(self.shows.left_behind(), [], what)
        # Nor a part of the frame beside its name.
        self.assertEqual([name for name in os.listdir(self.shows.dir) if name.startswith("frame.png.")], [], what)

    def signal_at_random(self, arguments, span, viewer=None, runs=RUNS):
        for run in range(runs):
            signal_number = self.random.choice((signal.SIGINT, signal.SIGTERM, signal.SIGHUP))
            moment = self.random.uniform(0, span)
            what = "%s after %.3f s of show %s" % (signal_number.name, moment, " ".join(arguments))
            show, record = self.shows.start(*arguments, viewer=viewer)
            time.sleep(moment)
            show.send_signal(signal_number)
            try:
                returncode = show.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.fail(what + ": show did not end")
            # Ended by the signal, as without a handler; or done first.
            self.assertIn(returncode, (-signal_number, 0) if viewer else (-signal_number,),
                          what + ": " + show.stderr.read().decode())
            self.assert_all_gone(show, what)

    def test_a_signal_while_the_window_would_open_ends_everything(self):
        arguments = ("--as-is", "photo.tga")
        self.signal_at_random(arguments, 1.3 * self.until_the_viewer_runs(*arguments))
        # A photo's map takes a while to make: signalled while it is made.
        self.signal_at_random(("photo.tga",), 0.2, runs=2)

    def test_a_signal_as_the_directory_is_made_ends_everything(self):
        """A signal that comes while show makes its directory (strace holds the
        mkdir a while, and show the signals) is handled once the directory is
        there: the directory goes, and show ends by the signal."""
        if not shutil.which("strace"):
            self.skipTest("no strace")
        with open(TGATOOL, "rb") as program:
            if program.read(4) != b"\x7fELF":
                self.skipTest("tgatool runs under an emulator, which strace would trace instead")
        record = self.shows.path("record-traced")
        # The leak checker of a sanitizer build cannot run under strace (ptrace).
        environment = self.shows.environment(record, 0, ":97", None,
                                             {"SHOW_WAIT": "60", "ASAN_OPTIONS": "detect_leaks=0"})
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=mkdir", "-e",
                                   "inject=mkdir:delay_exit=500000", TGATOOL, "show", "--as-is", "photo.tga"],
                                  cwd=self.shows.dir, env=environment, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=default_signals)
        self.addCleanup(self.shows.stop, tracer)
        # tgatool among the tracer's children (strace starts one of its own first).
        children, tool = "/proc/%d/task/%d/children" % (tracer.pid, tracer.pid), None
        while tracer.poll() is None and not (tool and self.shows.left_behind()):
            if not tool:
                with open(children) as listed:
                    for child in listed.read().split():
                        try:
                            if os.path.samefile("/proc/%s/exe" % child, TGATOOL):
                                tool = int(child)
                        except OSError:
                            pass  # gone, or not yet there
            time.sleep(0.001)
        self.assertIsNotNone(tool, "tgatool did not start under strace")
        self.assertEqual(len(self.shows.left_behind()), 1, "show made no directory")
        os.kill(tool, signal.SIGTERM)
        # strace ends as its tracee did.
        self.assertEqual(tracer.wait(timeout=60), -signal.SIGTERM, tracer.stderr.read().decode())
        self.assert_all_gone(tracer, "SIGTERM while the directory is made")

    def test_a_signal_while_the_frame_is_taken_ends_everything(self):
        if not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        arguments = ("--as-is", "--png", "frame.png", "photo.tga")
        self.signal_at_random(arguments, 1.3 * self.until_the_viewer_runs(*arguments))
        self.assertFalse(os.path.exists(self.shows.path("frame.png")))
        if TEXTUREN:
            begun = time.monotonic()
            run = self.shows.run(*arguments, viewer=TEXTUREN)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.signal_at_random(arguments, time.monotonic() - begun, viewer=TEXTUREN, runs=4)

    def test_killed_show_takes_its_programs_with_it(self):
        if not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        arguments = ("--as-is", "--png", "frame.png", "photo.tga")
        span = 1.3 * self.until_the_viewer_runs(*arguments)
        for run in range(4):
            moment = self.random.uniform(0, span)
            show, _ = self.shows.start(*arguments)
            time.sleep(moment)
            show.kill()
            show.wait()
            # The kernel ends them; the directory stays, as only KILL can leave it.
            self.assertEqual(self.shows.programs_within(5), [], "KILL after %.3f s" % moment)
            for left in self.shows.left_behind():
                shutil.rmtree(os.path.join(self.shows.tmp, left))


class Capture(unittest.TestCase):
    """--png on the private Xvfb show starts itself: with the real viewer, and
    with the stand-in where the viewer would end before its window."""

    def setUp(self):
        self.shows = Shows(self, TGATOOL)

    def test_the_first_frame_is_saved_and_the_directory_goes(self):
        photo(61, 37).save(self.shows.path("photo.tga"))
        for options in ((), ("--as-is",)):
            with self.subTest(options):
                frame_path = self.shows.path("frame.png")
                run = self.shows.run(*options, "--png", frame_path, "photo.tga", viewer=TEXTUREN, display=None)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(self.shows.left_behind(), [])
                frame = Image.open(frame_path)
                self.assertEqual((frame.format, frame.size, frame.mode), ("PNG", (800, 600), "RGB"))
                # The teapot about the middle, on black, in the picture's colours.
                left, top, right, bottom = frame.getbbox()
                self.assertLess(abs((left + right) / 2 - 400), 60)
                self.assertLess(abs((top + bottom) / 2 - 300), 60)
                colours = frame.convert("RGB").getcolors(800 * 600)
                self.assertTrue(any(g > r + 40 and g > b + 30 for _, (r, g, b) in colours), "no ground")
                self.assertTrue(any(b > r + 40 for _, (r, g, b) in colours), "no sky")
                os.remove(frame_path)

    def test_a_frame_that_cannot_be_saved_leaves_the_file_there_as_it_was(self):
        # The texture (45 x 30 pixels) fits under the limit; the frame does not.
        photo().save(self.shows.path("photo.tga"))
        frame_path = self.shows.path("frame.png")
        with open(frame_path, "wb") as old:
            old.write(b"the frame of an earlier run")
        run = self.shows.run("--as-is", "--png", frame_path, "photo.tga", viewer=TEXTUREN, display=None,
                             file_size_limit=16384)
        self.assertEqual(run.returncode, 1)
        self.assertIn("tgatool: " + frame_path + ": ", run.stderr)
        with open(frame_path, "rb") as kept:
            self.assertEqual(kept.read(), b"the frame of an earlier run")
        self.assertEqual([name for name in os.listdir(self.shows.dir) if name.startswith("frame.png")], ["frame.png"])
        self.assertEqual(self.shows.left_behind(), [])

    def test_a_viewer_that_opens_no_window_gives_no_frame(self):
        # The stand-in ends at once, as the viewer does on a texture it refuses.
        photo().save(self.shows.path("photo.tga"))
        for status, said in ((255, "could not use the texture"), (0, "before it opened a window"),
                             (4, "status 4")):
            with self.subTest(status=status):
                run = self.shows.run("--png", "frame.png", "photo.tga", status=status, display=None)
                self.assertEqual(run.returncode, 1 if status == 0 else status, run.stderr)
                self.assertIn(said, run.stderr)
                self.assertFalse(os.path.exists(self.shows.path("frame.png")))
                self.assertEqual(self.shows.left_behind(), [])

    def test_only_show_s_own_clients_reach_its_x_server(self):
        if not shutil.which("xdpyinfo"):
            self.skipTest("no xdpyinfo (x11-utils)")
        photo().save(self.shows.path("photo.tga"))
        show, record = self.shows.start("--png", "frame.png", "photo.tga", display=None)
        while not os.path.exists(record + ".tga") and show.poll() is None:
            time.sleep(0.01)
        _, display, authority = handed(record)
        # The key is the viewer's and show's alone: in the private directory,
        # for its owner only.
        with open(record) as noted:
            directory = noted.readline().strip()
        self.assertEqual(os.path.dirname(authority), directory)
        self.assertEqual(os.stat(authority).st_mode & 0o777, 0o600)
        for key, reaches in ((os.devnull, False), (authority, True)):
            with self.subTest(key=key):
                client = subprocess.run(["xdpyinfo", "-display", display], capture_output=True, text=True,
                                        env=dict(os.environ, XAUTHORITY=key), timeout=30)
                self.assertEqual(client.returncode == 0, reaches, client.stderr)
        show.terminate()
        self.assertEqual(show.wait(timeout=30), -signal.SIGTERM)
        self.assertEqual(self.shows.programs_within(2), [])
        self.assertEqual(self.shows.left_behind(), [])

    def test_the_build_tree_s_tgatool_runs_the_build_tree_s_viewer(self):
        # As the README has it: only the build's tools/ on the PATH.
        path = os.path.dirname(TGATOOL) + ":" + os.path.dirname(shutil.which("Xvfb") or "/usr/bin")
        if shutil.which("texturen", path=path):
            self.skipTest("a viewer beside tgatool or beside Xvfb")
        photo().save(self.shows.path("photo.tga"))
        run = self.shows.run("--png", "frame.png", "photo.tga", viewer="", display=None, PATH=path)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(Image.open(self.shows.path("frame.png")).size, (800, 600))

    def test_png_without_xvfb_says_to_install_it(self):
        photo().save(self.shows.path("photo.tga"))
        run = self.shows.run("--png", "frame.png", "photo.tga", PATH=self.shows.path("nothing"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("install the xvfb package", run.stderr)
        self.assertFalse(run.viewer_ran)
        self.assertFalse(os.path.exists(self.shows.path("frame.png")))
        self.assertEqual(self.shows.left_behind(), [])


if __name__ == "__main__":
    TGATOOL = os.path.abspath(sys.argv[1])
    arguments = sys.argv[2:]
    if arguments and os.path.isfile(arguments[0]):
        TEXTUREN = os.path.abspath(arguments.pop(0))
    unittest.main(argv=[sys.argv[0]] + arguments, verbosity=2)
