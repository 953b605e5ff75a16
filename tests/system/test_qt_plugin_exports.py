#!/usr/bin/python3
"""The Qt plugins export Qt's entry points and nothing else: not the image
module linked into them (its functions are the library's to export), not their
own handler. A symbol of theirs that a program or another plugin could bind to
would be a second copy of the module in the process.

    test_qt_plugin_exports.py PLUGIN... [unittest arguments]
"""

import subprocess
import sys
import unittest

PLUGINS = []
# What Qt looks up in an image plugin: the instance, and its metadata (Qt 6
# names the function for its second form of the metadata).
ENTRY_POINTS = {"qt_plugin_instance", "qt_plugin_query_metadata", "qt_plugin_query_metadata_v2"}
# What the linker defines in every shared object.
LINKER_SYMBOLS = {"__bss_start", "_edata", "_end", "_init", "_fini"}


def defined_dynamic_symbols(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True, capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


class Exports(unittest.TestCase):
    def test_only_the_entry_points(self):
        self.assertTrue(PLUGINS)
        for plugin in PLUGINS:
            with self.subTest(plugin=plugin):
                symbols = defined_dynamic_symbols(plugin) - LINKER_SYMBOLS
                self.assertTrue(symbols & {"qt_plugin_instance"}, symbols)
                self.assertEqual(symbols - ENTRY_POINTS, set())


if __name__ == "__main__":
    while len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        PLUGINS.append(sys.argv.pop(1))
    unittest.main()
