#!/usr/bin/python3
"""Qt's own content detection among every image plugin this machine has, as a
program that lets the content decide (KDE's thumbnailer) meets it: TGA files as
real tools write them go to this plugin, at least as many as the stock plugins
read, and a real icon and cursor go to Qt's icon plugin.

    test_qt_content.py --reader QT_READER --major 5|6 --tgatool TGATOOL --plugin PLUGIN_FILE
        the plugin, under its own file name, in a folder of the test's own
    test_qt_content.py --reader QT_READER --major 5|6 --tgatool TGATOOL --plugins FOLDER
        the plugins of an installed tree (FOLDER holds imageformats/), as the
        package test has it, the stock TGA plugins moved aside

QT_READER is tests/probes/qt_reader.cpp. The machine's other plugins are linked in
beside it, leaving out the stock TGA plugins, which the package moves aside.
Qt 5 asks the plugins of a folder in the order of their file names; Qt 6 in the
order the folder lists them, which no name sets, so there a file that begins as
a cursor's directory (00 00 02 00) may go to the icon plugin first.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

STOCK_TGA_PLUGINS = ("libqtga.so", "kimg_tga.so")
CURSOR_DIRECTORY = bytes([0, 0, 2, 0])


def by_content(reader, plugins, files):
    """The reader's line 'by content: FORMAT VERDICT' for each file, in order."""
    out = subprocess.run([reader, plugins] + files, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         check=True).stdout
    return [line for line in out.splitlines() if line.startswith("by content:")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--major", required=True)
    parser.add_argument("--tgatool", required=True)
    parser.add_argument("--plugin")
    parser.add_argument("--plugins")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="texturen-qt-content-")
    try:
        plugins = args.plugins or os.path.join(work, "plugins")
        formats = os.path.join(plugins, "imageformats")
        if args.plugin:
            os.makedirs(formats)
            shutil.copy(args.plugin, formats)
        machine = "/usr/lib/%s/qt%s/plugins" % (
            subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], stdout=subprocess.PIPE, text=True,
                           check=True).stdout.strip(), args.major)
        links = []
        for other in sorted(glob.glob(os.path.join(machine, "imageformats", "*.so"))):
            name = os.path.join(formats, os.path.basename(other))
            if os.path.basename(other) not in STOCK_TGA_PLUGINS and not os.path.lexists(name):
                os.symlink(other, name)
                links.append(name)
        asked = len(os.listdir(formats))
        pictures = os.path.join(work, "pictures")
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "desktop_pictures.py"), pictures,
                        args.tgatool], check=True)
        tga = sorted(glob.glob(os.path.join(pictures, "*.tga")))
        failures = []
        ours = by_content(args.reader, plugins, tga)
        stock = by_content(args.reader, machine, tga)
        right, stock_right = ours.count("by content: tga same"), stock.count("by content: tga same")
        if right < stock_right:
            failures.append("by content, %d files read right, by the stock plugins %d" % (right, stock_right))
        for path, line in zip(tga, ours):
            with open(path, "rb") as file:
                may_go_to_icons = args.major == "6" and file.read(4) == CURSOR_DIRECTORY
            if line != "by content: tga same" and not may_go_to_icons:
                failures.append("%s: %s" % (os.path.basename(path), line))
        icons = [os.path.join(pictures, name) for name in ("icon.ico", "cursor.cur")]
        for path, line in zip(icons, by_content(args.reader, plugins, icons)):
            if line != "by content: ico differs":  # the icon plugin's picture, which tga_decode refuses
                failures.append("%s: %s" % (os.path.basename(path), line))
        for link in links:
            os.remove(link)
        for line in failures:
            print("Qt %s: %s" % (args.major, line))
        if failures:
            sys.exit(1)
        print("Qt %s, by content among %d plugins: %d of %d TGA files read right (by the stock plugins %d), the icon "
              "and the cursor by the icon plugin" % (args.major, asked, right, len(tga), stock_right))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
