#!/usr/bin/python3
"""The shared libraries' interface is the public header: in a shared build of its
own, libtexturen.so exports exactly the functions and the variable that
include/texturen/tga.h marks TGA_API, save tga_screenshot, which
libtexturen-screenshot.so exports alone; and neither exports any of the test
switches (image/testing/switches.h), which only the tests' static library has:
the libraries hold none of them, not even hidden.
The lists come from the headers, so that a function added to the header needs no
change here. Only the libraries are built: no program.

    test_exports.py SOURCE_DIR [unittest arguments]
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = ""
# The one declaration of the header that lives in the screenshot library.
SCREENSHOT = {"tga_screenshot"}


def declarations(text):
    """The names a header declares, each as "function" or "variable" with its
    declaration, from its text without comments and preprocessor lines: the name
    before a declaration's parameter list, or a variable's last word. (Struct
    fields count as variables too; the callers pick what they need.)"""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))
    names = {}
    for declaration in text.split(";"):
        declaration = declaration.strip()
        function = re.search(r"(\w+)\s*\(", declaration)
        variable = re.search(r"(\w+)\s*(\[[^\]]*\])?$", declaration)
        if function:
            names[function.group(1)] = ("function", declaration)
        elif variable:
            names[variable.group(1)] = ("variable", declaration)
    return names


def header_interface(path):
    """What the public header marks TGA_API, name to kind."""
    with open(path) as header:
        named = declarations(header.read())
    return {name: kind for name, (kind, declaration) in named.items() if re.search(r"\bTGA_API\b", declaration)}


def test_switches(path):
    """Every name the test switches' header declares."""
    with open(path) as header:
        return set(declarations(header.read()))


def exports(library, dynamic=True):
    """What `library` exports, name to kind, from nm -D --defined-only; with
    `dynamic` false, every symbol it defines, hidden ones too."""
    listing = subprocess.run(["nm"] + (["-D"] if dynamic else []) + ["--defined-only", library],
                             capture_output=True, text=True, check=True)
    kinds = {"T": "function", "W": "function", "i": "function", "B": "variable", "D": "variable", "R": "variable",
             "V": "variable"}
    names = {}
    for line in listing.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 2:
            names[fields[-1]] = kinds.get(fields[-2], fields[-2])
    return names


def demangled(symbols):
    """Symbols as the source names them, C++'s demangled by c++filt
    (_ZN8texturen6detail20set_whole_file_limitEl is
    texturen::detail::set_whole_file_limit(long)), C's as they are."""
    return subprocess.run(["c++filt"], input="\n".join(sorted(symbols)), capture_output=True, text=True,
                          check=True).stdout.splitlines()


def plain_names(symbols):
    """The names alone, without a C++ function's parameter list or namespace."""
    return {name.split("(")[0].split("::")[-1] for name in demangled(symbols)}


class Exports(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        build = os.path.join(cls.scratch.name, "build")
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DBUILD_SHARED_LIBS=ON", "-DTEXTUREN_TESTS=OFF",
                        "-DTEXTUREN_WERROR=ON"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j", "4", "--target", "tga", "tga_screenshot"], check=True,
                       stdout=subprocess.DEVNULL)
        cls.libraries = {}
        for name in ("libtexturen", "libtexturen-screenshot"):
            found = [os.path.join(directory, file) for directory, _, files in os.walk(build) for file in files
                     if re.fullmatch(re.escape(name) + r"\.so\.\d+", file)]
            assert len(found) == 1, "%s.so.MAJOR in the shared build: %s" % (name, found)
            cls.libraries[name] = found[0]
        cls.interface = header_interface(os.path.join(SOURCE, "include", "texturen", "tga.h"))
        cls.switches = test_switches(os.path.join(SOURCE, "image", "testing", "switches.h"))

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_the_header_is_read(self):
        # A parser that found nothing would make the checks below hollow.
        for name, kind in (("tga_load", "function"), ("tga_screenshot", "function"),
                           ("snapshot_counter", "variable")):
            self.assertEqual(self.interface.get(name), kind, name)
        self.assertEqual(self.switches & {"set_whole_file_limit", "pin_kernels"},
                         {"set_whole_file_limit", "pin_kernels"})

    def test_each_library_exports_its_part_of_the_header_and_nothing_else(self):
        expected = {
            "libtexturen": {name: kind for name, kind in self.interface.items() if name not in SCREENSHOT},
            "libtexturen-screenshot": {name: kind for name, kind in self.interface.items() if name in SCREENSHOT},
        }
        for library, path in self.libraries.items():
            with self.subTest(library):
                exported = exports(path)
                self.assertEqual(demangled(set(exported) - set(expected[library])), [],
                                 "exported by %s but not declared TGA_API for it" % library)
                self.assertEqual(sorted(set(expected[library]) - set(exported)), [],
                                 "declared TGA_API but not exported by %s" % library)
                self.assertEqual(exported, expected[library], "functions and variables")

    def test_no_test_switch_is_exported(self):
        for library, path in self.libraries.items():
            with self.subTest(library):
                self.assertEqual(sorted(self.switches & plain_names(exports(path, dynamic=False))), [])
        self.assertEqual(sorted(self.switches & set(self.interface)), [], "a test switch in the public header")


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main()
