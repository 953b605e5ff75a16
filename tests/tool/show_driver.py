"""tgatool show run as a user runs it, for the tool tests, with a stand-in for
the viewer: a script that notes where it ran (the directory, its mode, what it
held), its process and the X display and key it was given, keeps a copy of the
texture it was given and ends with the status it is told to (or waits, as a
window open on the screen would). The programs a run started, found by the
TMPDIR in their environment. And whether this tgatool reads a picture format
yet. test_show.py and test_pictures.py use it, and test_show_window.py its
started_with.
"""

import os
import resource
import signal
import subprocess
import tempfile
import time

from PIL import Image

STAND_IN = """#!/bin/sh
{ pwd; stat -c %a .; ls -A; } >"$SHOW_RECORD"
printf '%s\\n' "$$" "${DISPLAY-}" "${XAUTHORITY-}" >"$SHOW_RECORD.env"
cp textur.tga "$SHOW_RECORD.tga"
[ -z "$SHOW_WAIT" ] || exec sleep "$SHOW_WAIT"
exit "${SHOW_STATUS:-0}"
"""


def started_with(tmp):
    """The processes running with TMPDIR `tmp`: what a show given that
    scratch directory started."""
    marker = b"TMPDIR=" + os.fsencode(tmp)
    found = []
    for name in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % name, "rb") as environ:
                if marker in environ.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass  # gone meanwhile, or not ours
    return found


class Run:
    """What one run of tgatool show came to."""

    def __init__(self, result, record):
        self.returncode, self.stdout, self.stderr = result.returncode, result.stdout, result.stderr
        self.viewer_ran = os.path.exists(record)
        self.directory, self.mode, self.files = None, None, None
        if self.viewer_ran:
            with open(record) as noted:
                lines = noted.read().splitlines()
            self.directory, self.mode, self.files = lines[0], lines[1], lines[2:]
        self.texture = record + ".tga" if os.path.exists(record + ".tga") else None


def handed(record):
    """The stand-in's process id, and the DISPLAY and XAUTHORITY it was given
    (empty when unset), as it noted them."""
    with open(record + ".env") as noted:
        pid, display, authority = noted.read().split("\n")[:3]
    return int(pid), display, authority


def default_signals():
    """For a child: the signals to end it as a terminal's are, whatever this
    test was started with (nohup ignores HUP)."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


class Shows:
    """A scratch directory with the stand-in viewer and a TMPDIR of its own, so
    that what show leaves behind shows."""

    def __init__(self, test, tgatool):
        scratch = tempfile.TemporaryDirectory()
        test.addCleanup(scratch.cleanup)
        self.test, self.tgatool, self.dir = test, tgatool, scratch.name
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.viewer = os.path.join(self.dir, "texturen")
        with open(self.viewer, "w") as script:
            script.write(STAND_IN)
        os.chmod(self.viewer, 0o755)
        self.runs = 0

    def path(self, name):
        return os.path.join(self.dir, name)

    def environment(self, record, status, display, viewer, env):
        environment = dict(os.environ, TMPDIR=self.tmp, SHOW_RECORD=record, SHOW_STATUS=str(status),
                           TEXTUREN_VIEWER=self.viewer if viewer is None else viewer, **env)
        for name, value in (("DISPLAY", display), ("TEXTUREN_VIEWER", environment["TEXTUREN_VIEWER"])):
            if value:
                environment[name] = value
            else:
                environment.pop(name, None)
        return environment

    def run(self, *arguments, status=0, display=":97", viewer=None, tgatool=None, file_size_limit=None, **env):
        """tgatool show ARGUMENTS with the stand-in ending with `status`; DISPLAY as
        given (None: unset), TEXTUREN_VIEWER `viewer` (default the stand-in; "":
        unset); no file larger than `file_size_limit` bytes (a full disk, that
        even root meets)."""
        self.runs += 1
        record = self.path("record-%d" % self.runs)
        environment = self.environment(record, status, display, viewer, env)
        def limit():
            # A write past the limit then fails with EFBIG instead of ending the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        result = subprocess.run([tgatool or self.tgatool, "show", *arguments], cwd=self.dir, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
                                preexec_fn=limit if file_size_limit else None)
        return Run(result, record)

    def start(self, *arguments, display=":97", viewer=None, **env):
        """tgatool show ARGUMENTS started, as run() runs it, with the stand-in
        waiting (SHOW_WAIT) unless told otherwise; the process, and the record
        the stand-in writes once it runs (then RECORD.tga last)."""
        self.runs += 1
        record = self.path("record-%d" % self.runs)
        environment = self.environment(record, 0, display, viewer, dict({"SHOW_WAIT": "60"}, **env))
        show = subprocess.Popen([self.tgatool, "show", *arguments], cwd=self.dir, env=environment,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                preexec_fn=default_signals)
        self.test.addCleanup(self.stop, show)
        return show, record

    def stop(self, show):
        """Ends what a failed test left: show and every program of its."""
        if show.poll() is None:
            show.kill()
            show.wait()
        show.stderr.close()
        for pid in self.programs():
            for kill in (os.killpg, os.kill):
                try:
                    kill(pid, signal.SIGKILL)
                except OSError:
                    pass  # no group of its own, or gone

    def programs(self):
        """The processes still running that a show of this scratch directory
        started: the X server, the viewer and theirs, told by the TMPDIR they
        were given."""
        return started_with(self.tmp)

    def programs_within(self, seconds):
        """programs(), once none is left or `seconds` have passed."""
        deadline = time.monotonic() + seconds
        while self.programs() and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.programs()

    def left_behind(self):
        return os.listdir(self.tmp)


_reads = {}


def tgatool_reads(tgatool, extension):
    """Whether tgatool takes a picture of the format `extension` names ("png",
    "jpg", "webp"), as Pillow writes it."""
    if extension not in _reads:
        with tempfile.TemporaryDirectory() as scratch:
            picture = os.path.join(scratch, "probe." + extension)
            Image.new("RGB", (3, 2), (10, 200, 30)).save(picture)
            result = subprocess.run([tgatool, "copy", picture, os.path.join(scratch, "probe.tga")],
                                    stdin=subprocess.DEVNULL, capture_output=True)
            _reads[extension] = result.returncode == 0
    return _reads[extension]
