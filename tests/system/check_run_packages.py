#!/usr/bin/env python3
"""scripts/run installs only what building and running the viewer and tgatool
need: its list of packages (TEXTUREN_RUN_PACKAGES in scripts/lib.sh) holds no
compiler for another processor, no emulator, no static analysis, no package
checker, no test or benchmark library and no image tools, and scripts/run checks
that list alone. Both lists together are the project's one list.

    check_run_packages.py SOURCE_DIR
"""
import fnmatch
import os
import re
import subprocess
import sys
import unittest

ROOT = ""

# What the viewer never uses: about 440 MB on a fresh machine.
NOT_FOR_RUN = ["g++-*-linux-gnu*", "gcc-*-linux-gnu*", "qemu*", "clang-tidy", "clang-format", "clang",
               "lintian", "libbenchmark-dev", "libgtest-dev", "googletest", "imagemagick", "netpbm", "xdotool"]
# What it does use: the build, OpenGL, the picture readers' libraries, Xvfb.
FOR_RUN = ["g++", "cmake", "libglut-dev", "libpng-dev", "libjpeg62-turbo-dev", "libwebp-dev", "libx11-dev", "xvfb"]


def package_list(name):
    listed = subprocess.run(["bash", "-c", '. "$1/scripts/lib.sh"; printf "%s\\n" "${' + name + '[@]}"', "bash",
                             ROOT], capture_output=True, text=True, check=True)
    return listed.stdout.split()


class RunPackages(unittest.TestCase):
    def test_the_run_list_holds_only_what_running_needs(self):
        run = package_list("TEXTUREN_RUN_PACKAGES")
        for pattern in NOT_FOR_RUN:
            with self.subTest(pattern):
                self.assertEqual(fnmatch.filter(run, pattern), [])
        for package in FOR_RUN:
            with self.subTest(package):
                self.assertIn(package, run)

    def test_the_two_lists_are_the_whole_list_without_repeats(self):
        run, test = package_list("TEXTUREN_RUN_PACKAGES"), package_list("TEXTUREN_TEST_PACKAGES")
        self.assertEqual(sorted(set(run) & set(test)), [])
        self.assertEqual(package_list("TEXTUREN_PACKAGES"), run + test)
        for pattern in ("g++-aarch64-linux-gnu", "qemu-user", "clang-tidy", "lintian"):
            self.assertIn(pattern, test)

    def test_scripts_run_checks_the_run_list_alone_and_runs_no_image_tools(self):
        with open(os.path.join(ROOT, "scripts", "run")) as script:
            text = script.read()
        self.assertEqual(re.findall(r"^[ \t]*(ensure_packages.*)$", text, re.MULTILINE),
                         ['ensure_packages "${TEXTUREN_RUN_PACKAGES[@]}"'])
        for tool in ("convert", "pamtotga", "tgatoppm", "import", "xdotool", "make_texture", "capture_frame"):
            with self.subTest(tool):
                self.assertNotRegex(text, r"(^|[\s/(])%s\s" % tool)

    def test_scripts_run_help_says_what_it_does_and_installs_and_builds_nothing(self):
        helped = subprocess.run([os.path.join(ROOT, "scripts", "run"), "--help"], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30, env=dict(os.environ, PATH="/usr/bin:/bin"))
        self.assertEqual((helped.returncode, helped.stderr), (0, ""))
        self.assertTrue(helped.stdout.startswith("usage: scripts/run [--as-is | --panorama] [PICTURE]\n\n"))
        for word in ["--as-is", "--panorama", "--help", "build/plain", "Xvfb", "scripts/test --quick"] + \
                package_list("TEXTUREN_RUN_PACKAGES"):
            with self.subTest(word):
                self.assertRegex(helped.stdout, r"(^|[\s'(])%s[\s.,)']" % re.escape(word))
        self.assertNotIn("scripts/run: building", helped.stdout)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
