#!/usr/bin/python3
"""Every file the module opens, it opens close-on-exec: tga_load, tga_decode
(small files read whole, larger ones through the stream) and the writers
(tga_write, tga_write_as, tga_write_numbered). A program that starts another
while it reads or writes, or in another thread, must not hand the child its
descriptor. Watched with strace: every open of a file in the test's directory
carries O_CLOEXEC.

    test_close_on_exec.py OPEN_ONCE [unittest arguments]
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

OPEN_ONCE = ""

# openat(AT_FDCWD, "/path", O_RDONLY|O_CLOEXEC) = 3, and open and creat alike.
OPEN = re.compile(r'^(open|openat|creat)\((?:\w+, )?"([^"]*)", ([\w|]+)(?:, \w+)?\) = (-?\d+)')


class CloseOnExec(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.directory = scratch.name

    def opens(self, operation, path):
        """Runs open_once `operation` `path` under strace; returns each open of a
        file in the test's directory as (path, flags, result)."""
        log = os.path.join(self.directory, "strace.log")
        # The leak checker of a sanitizer build cannot run under strace (ptrace).
        environment = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        result = subprocess.run(["strace", "-qq", "-o", log, "-e", "trace=open,openat,creat", OPEN_ONCE, operation,
                                 path], capture_output=True, text=True, env=environment)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        calls = []
        with open(log) as f:
            for line in f:
                match = OPEN.match(line)
                if match and match.group(2).startswith(self.directory + "/"):
                    calls.append((match.group(2), match.group(3).split("|"), int(match.group(4))))
        return calls

    def check(self, operation, path, opened):
        calls = self.opens(operation, path)
        self.assertIn(opened, [called for called, _, result in calls if result >= 0],
                      "%s %s did not open %s: %s" % (operation, path, opened, calls))
        for called, flags, _ in calls:
            self.assertIn("O_CLOEXEC", flags, "%s opened %s with %s" % (operation, called, "|".join(flags)))

    def test_the_readers_open_their_file_close_on_exec(self):
        small = os.path.join(self.directory, "small.tga")
        Image.new("RGB", (3, 2), (10, 20, 30)).save(small)
        # Above the size that tga_decode reads whole: through its stream.
        large = os.path.join(self.directory, "large.tga")
        Image.new("RGBA", (200, 200), (10, 20, 30, 40)).save(large)
        for operation in ("load", "decode"):
            for path in (small, large):
                with self.subTest(operation=operation, file=os.path.basename(path)):
                    self.check(operation, path, path)

    def test_the_writers_open_their_file_close_on_exec(self):
        out = os.path.join(self.directory, "out.tga")
        prefix = os.path.join(self.directory, "shot")
        for operation, path, written in (("write", out, out), ("write_as", out, out),
                                         ("write_numbered", prefix, prefix + "0.tga")):
            with self.subTest(operation=operation):
                self.check(operation, path, written)
                self.assertGreater(os.path.getsize(written), 18)
                os.remove(written)


if __name__ == "__main__":
    OPEN_ONCE = sys.argv.pop(1)
    unittest.main()
