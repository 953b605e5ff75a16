"""The driver of texturen's tests from outside: TGA files built by hand, an X
server of the test's own, the viewer started on a texture with its window
found, focused, sent keys, captured and closed as a window manager closes it,
and the judges of what a captured frame shows (sky, ground, the chequer).
test_program.py and test_reflect.py drive the viewer with it.

TEXTUREN is the program it starts; the test scripts set it from their arguments.
"""

import ctypes
import io
import os
import shutil
import struct
import subprocess
import tempfile
import time

from PIL import Image, ImageChops

TEXTUREN = ""

WAIT_SECONDS = 30  # generous: the sanitizer build renders several times slower


def tga_file(image_type, width, height, bits, pixels=b"", colour_map=b"", colour_map_entries=0):
    """A TGA file's bytes: the 18-byte header, then the colour map and pixels."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 1 if colour_map else 0, image_type, 0,
                         colour_map_entries, 24 if colour_map else 0, 0, 0, width, height, bits, 0)
    return header + colour_map + pixels


def landscape_pixels(width, height, bytes_per_pixel):
    """Sky over green ground, bottom row first, B, G, R (then A) per pixel."""
    ground, sky = bytes((60, 170, 90, 255)), bytes((230, 140, 40, 255))
    rows = [(ground if row < height // 2 else sky)[:bytes_per_pixel] * width for row in range(height)]
    return b"".join(rows)


def filled_tga_file(image_type, width, height, bits):
    """A file of that header with every pixel byte 0x80."""
    return tga_file(image_type, width, height, bits, b"\x80" * (width * height * bits // 8))


def grey_pixels(width, height):
    return bytes((40 + 7 * (row + column)) % 256 for row in range(height) for column in range(width))


def without_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


class PrivateX:
    """An Xvfb of our own, so that no other test's window covers ours or takes
    the keyboard focus."""

    def __init__(self):
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets when its last client leaves, and
        # turns away a client that connects just then.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.env = dict(os.environ, DISPLAY=":" + numbers.readline().strip())

    def stop(self):
        self.server.terminate()
        self.server.wait()


class Viewer:
    """texturen started in a fresh directory holding `texture` as textur.tga,
    and its window, focused; the window is None when the viewer ended first."""

    def __init__(self, x, texture_bytes):
        self.x = x
        self.directory = tempfile.mkdtemp(prefix="texturen-program-")
        with open(os.path.join(self.directory, "textur.tga"), "wb") as out:
            out.write(texture_bytes)
        self.start([TEXTUREN], x.env)

    def start(self, command, env):
        """Runs `command` in the directory, its output to a file there, and
        waits for the window it opens."""
        self.output = open(os.path.join(self.directory, "output"), "w+b")
        self.process = subprocess.Popen(command, cwd=self.directory, env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.output, stderr=self.output)
        try:
            self.window = self.find_window()
            if self.window is not None:
                self.tool("xdotool", "windowfocus", "--sync", self.window)
        except BaseException:
            self.remove()
            raise

    def find_window(self):
        """The viewer's window once it is on the screen (focus needs that), or
        None when the viewer ended first. Neither in time is a hang."""
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Texturen$"],
                                   env=self.x.env, stdin=subprocess.DEVNULL, capture_output=True).stdout.split()
            if found:
                return found[0].decode()
            if self.process.poll() is not None:
                return None
            time.sleep(0.05)
        raise AssertionError("neither a window nor an end within %d s; output %r"
                             % (WAIT_SECONDS, self.printed().decode()))

    def how_it_ended(self):
        return "status %r, output %r" % (self.process.returncode, self.printed().decode())

    def assert_running(self):
        if self.process.poll() is not None:
            raise AssertionError("texturen has ended: " + self.how_it_ended())

    def assert_shown(self):
        if self.window is None:
            raise AssertionError("no window; texturen's " + self.how_it_ended())

    def tool(self, *command):
        return subprocess.run(command, env=self.x.env, stdin=subprocess.DEVNULL, capture_output=True,
                              check=True, timeout=WAIT_SECONDS).stdout.decode()

    def frame(self):
        # 8 bits a channel: ImageMagick's own 16 would make Pillow slow to read.
        ppm = subprocess.run(["/usr/bin/import", "-window", self.window, "-depth", "8", "ppm:-"],
                             env=self.x.env, stdin=subprocess.DEVNULL, capture_output=True, check=True,
                             timeout=WAIT_SECONDS).stdout
        return Image.open(io.BytesIO(ppm)).convert("RGB")

    def wait_for(self, wanted, what):
        """The first frame for which wanted(frame) holds; fails after a while."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            self.assert_running()
            frame = self.frame()
            if wanted(frame):
                return frame
            if time.monotonic() > deadline:
                raise AssertionError("no frame " + what)
            time.sleep(0.05)

    def settled_frame(self):
        """A drawn frame, the teapot near the window's centre, that the next capture
        repeats. The centre matters after a resize: the window has no background, so
        until the viewer redraws, the server shows the old frame's pixels at the
        old place, and two captures of those agree as well."""
        previous = [None]

        def repeated(frame):
            settled = previous[0] is not None and same(frame, previous[0]) and centred(frame)
            previous[0] = frame
            return settled

        return self.wait_for(repeated, "settled")

    def keys(self, *names):
        self.tool("xdotool", "key", "--delay", "20", *names)

    def printed(self):
        self.output.seek(0)
        return self.output.read()

    def close(self):
        """Closes the window as a window manager's close control does, and returns
        the exit status (None when the viewer did not end). Fails when the
        viewer had ended already."""
        self.assert_running()
        ask_window_to_close(self.x.env["DISPLAY"], int(self.window))
        try:
            return self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            return None

    def remove(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()
        shutil.rmtree(self.directory)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


IGNORE_X_ERROR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


def ask_window_to_close(display_name, window):
    """Sends the window the WM_DELETE_WINDOW message of a window manager's close
    button: the test's X server runs no window manager to do it."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    # Xlib's own handler would end this process if the window were gone by now.
    x11.XSetErrorHandler(IGNORE_X_ERROR)
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise AssertionError("cannot open " + display_name)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XCloseDisplay(display)  # flushes the event out


def centred(frame):
    """True when something is drawn and its bounding box sits about the frame's
    centre (the teapot's spout and handle are not quite symmetric)."""
    box = frame.getbbox()
    if box is None:
        return False
    left, top, right, bottom = box
    width, height = frame.size
    return (abs((left + right) / 2 - width / 2) <= 0.05 * width + 10
            and abs((top + bottom) / 2 - height / 2) <= 0.05 * height + 10)


def same(a, b):
    return a.size == b.size and ImageChops.difference(a, b).getbbox() is None


def count(mask):
    return mask.histogram()[255]


def colour_masks(frame):
    """Where the frame shows the sky (blue well above red) and where the ground
    (green well above blue). The light alone gives red >= green >= blue, so only
    the texture can put either there."""
    red, green, blue = frame.split()
    sky = ImageChops.subtract(blue, red).point(lambda v: 255 if v > 20 else 0)
    ground = ImageChops.subtract(green, blue).point(lambda v: 255 if v > 40 else 0)
    return sky, ground


def mean_row(mask):
    """The average row of the mask's pixels, 0 at the top."""
    per_row = list(mask.resize((1, mask.height), Image.BOX).getdata())
    return sum(row * share for row, share in enumerate(per_row)) / sum(per_row)


def assert_ground_above_sky(test, frame):
    """The eye sits at the teapot's centre in the space where the sphere map is
    worked out, so a surface reflects what lies opposite its normal: the top shows
    the picture's ground (its bottom rows), the bottom its sky."""
    sky, ground = colour_masks(frame)
    test.assertGreater(count(sky), 1000)
    test.assertGreater(count(ground), 1000)
    test.assertLess(mean_row(ground) + 40, mean_row(sky))


def body_parts(frame):
    """The upper and the lower part of the teapot's body: the middle columns of the
    drawn teapot (clear of the handle and the spout), from a quarter to six tenths
    of its height, and from 78 to 95 hundredths."""
    left, top, right, bottom = frame.getbbox()
    width, height = right - left, bottom - top
    middle = (left + right) // 2
    columns = middle - int(0.18 * width), middle + int(0.18 * width)
    upper = frame.crop((columns[0], top + int(0.25 * height), columns[1], top + int(0.6 * height)))
    lower = frame.crop((columns[0], top + int(0.78 * height), columns[1], top + int(0.95 * height)))
    return upper, lower


def is_sky(pixel):
    red, green, blue = pixel
    return blue - red > 30 and blue >= green


def is_ground(pixel):
    red, green, blue = pixel
    return green - blue > 30


def shares(part):
    """The shares of sky and of ground colours among the part's drawn pixels."""
    drawn = [pixel for pixel in part.getdata() if max(pixel) > 15]
    return (sum(map(is_sky, drawn)) / max(len(drawn), 1), sum(map(is_ground, drawn)) / max(len(drawn), 1))


def chequer_edges(part, step=3, jump=40):
    """Pairs of ground-coloured pixels `step` apart, across or down, whose brightness
    differs by more than `jump`: where a light square meets a dark one."""
    pixels, (width, height) = part.load(), part.size
    brightness = part.convert("L").load()
    edges = 0
    for y in range(height):
        for x in range(width):
            if not is_ground(pixels[x, y]):
                continue
            for other in ((x + step, y), (x, y + step)):
                if (other[0] < width and other[1] < height and is_ground(pixels[other])
                        and abs(brightness[x, y] - brightness[other]) > jump):
                    edges += 1
    return edges


def assert_sky_above_chequered_ground(test, frame, what):
    """The default texture is a sphere map made for this scene: the body reflects
    the sky in its upper part and the chequered plain in its lower part."""
    upper, lower = body_parts(frame)
    sky, ground = shares(upper)
    test.assertGreater(sky, 0.6, what + ": sky in the upper part")
    test.assertGreater(sky, 3 * ground, what + ": sky, not ground, in the upper part")
    sky, ground = shares(lower)
    test.assertGreater(ground, 0.5, what + ": ground in the lower part")
    test.assertGreater(ground, 2 * sky, what + ": ground, not sky, in the lower part")
    # One pair in a hundred pixels: a plain of one colour, as a flat picture's
    # ground gives, has none.
    test.assertGreater(chequer_edges(lower), lower.width * lower.height / 100, what + ": the chequer's edges")


def show_texture(test, texture_bytes):
    """The settled frame of the viewer on a texture of these bytes, in an X server of
    its own; `test` checks that the window's close control then ends the program,
    silently."""
    x = PrivateX()
    test.addCleanup(x.stop)
    viewer = Viewer(x, texture_bytes)
    test.addCleanup(viewer.remove)
    viewer.assert_shown()
    frame = viewer.settled_frame()
    test.assertEqual(viewer.close(), 0)
    test.assertEqual(viewer.printed(), b"")
    return frame
