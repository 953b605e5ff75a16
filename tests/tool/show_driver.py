"""tgatool show run as a user runs it, for the tool tests, with a stand-in for
the viewer: a script that notes where it ran (the directory, its mode, what it
held), keeps a copy of the texture it was given and ends with the status it is
told to (or waits, as a window open on the screen would). And whether this tgatool reads a picture format yet.
test_show.py and test_pictures.py use it.
"""

import os
import resource
import signal
import subprocess
import tempfile

from PIL import Image

STAND_IN = """#!/bin/sh
{ pwd; stat -c %a .; ls -A; } >"$SHOW_RECORD"
cp textur.tga "$SHOW_RECORD.tga"
[ -z "$SHOW_WAIT" ] || exec sleep "$SHOW_WAIT"
exit "${SHOW_STATUS:-0}"
"""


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


class Shows:
    """A scratch directory with the stand-in viewer and a TMPDIR of its own, so
    that what show leaves behind shows."""

    def __init__(self, test, tgatool):
        scratch = tempfile.TemporaryDirectory()
        test.addCleanup(scratch.cleanup)
        self.tgatool, self.dir = tgatool, scratch.name
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.viewer = os.path.join(self.dir, "texturen")
        with open(self.viewer, "w") as script:
            script.write(STAND_IN)
        os.chmod(self.viewer, 0o755)
        self.runs = 0

    def path(self, name):
        return os.path.join(self.dir, name)

    def run(self, *arguments, status=0, display=":97", viewer=None, tgatool=None, file_size_limit=None, **env):
        """tgatool show ARGUMENTS with the stand-in ending with `status`; DISPLAY as
        given (None: unset), TEXTUREN_VIEWER `viewer` (default the stand-in; "":
        unset); no file larger than `file_size_limit` bytes (a full disk, that
        even root meets)."""
        self.runs += 1
        record = self.path("record-%d" % self.runs)
        environment = dict(os.environ, TMPDIR=self.tmp, SHOW_RECORD=record, SHOW_STATUS=str(status),
                           TEXTUREN_VIEWER=self.viewer if viewer is None else viewer, **env)
        for name, value in (("DISPLAY", display), ("TEXTUREN_VIEWER", environment["TEXTUREN_VIEWER"])):
            if value:
                environment[name] = value
            else:
                environment.pop(name, None)
        def limit():
            # A write past the limit then fails with EFBIG instead of ending the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        result = subprocess.run([tgatool or self.tgatool, "show", *arguments], cwd=self.dir, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
                                preexec_fn=limit if file_size_limit else None)
        return Run(result, record)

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
