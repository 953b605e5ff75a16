#!/usr/bin/env python3
"""The manual page's and docs/tgatool.md's options are tgatool's, as its commands'
tables have them ('tgatool --help-table'): every option of every command in the
manual's synopsis and with an entry of its own, and in the page's table of
options, with the same value names; and none there that the tool does not take.

    check_tgatool_options.py TGATOOL SOURCE_DIR
"""
import os
import re
import shlex
import subprocess
import sys
import unittest

TGATOOL = ""
ROOT = ""

# Options of the tool itself, not of a command.
TOOL_OPTIONS = {"--help", "-h", "--version"}


class Row:
    def __init__(self, fields):
        self.command, name, short, value, other = (None if f == "-" else f for f in fields)
        self.primary = name or short
        self.names = {n for n in (name, short, other) if n}
        self.short, self.other = short, other
        self.value = value.lower() if value else None


def table():
    printed = subprocess.run([TGATOOL, "--help-table"], capture_output=True, text=True, check=True)
    return [Row(line.split("\t")) for line in printed.stdout.splitlines()]


def plain(text):
    """Roff's escapes out of `text`: font changes, thin spaces, the minus sign."""
    return re.sub(r"\\f[BIRP]|\\\||\\&|\\\(\w\w", "", text).replace("\\-", "-")


def words(line):
    """A roff line as (font, word) pairs: .B, .I and the alternating .BR, .RB, .IR,
    .BI macros give each argument its font; other lines are roman text."""
    if not line.startswith("."):
        return [("R", w) for w in plain(line).split()]
    macro, _, rest = line[1:].partition(" ")
    fonts = {"B": "B", "I": "I", "BR": "BR", "RB": "RB", "IR": "IR", "RI": "RI", "BI": "BI", "IB": "IB"}.get(macro)
    if not fonts:
        return []
    pairs = []
    for i, argument in enumerate(shlex.split(rest.replace("\\", "\\\\"))):
        font = fonts[i % len(fonts)] if len(fonts) > 1 else fonts
        pairs += [(font, w) for w in plain(argument).split()]
    return pairs


OPTION = re.compile(r"^-{1,2}[a-z][a-z0-9-]*$")


def options_in(lines):
    """The options the lines name in bold, each with the italic word after it, if any."""
    pairs = [pair for line in lines for pair in words(line)]
    found = {}
    for i, (font, word) in enumerate(pairs):
        word = word.strip("[]{}|,;:()")
        if font != "B" or not OPTION.match(word):
            continue
        following = pairs[i + 1] if i + 1 < len(pairs) else None
        value = following[1].strip("[]{}|,;:()").lower() if following and following[0] == "I" else None
        found[word.rstrip("=")] = value
    return found


def manual():
    with open(os.path.join(ROOT, "man", "tgatool.1.in")) as page:
        lines = page.read().splitlines()
    sections, current = {}, None
    for line in lines:
        if line.startswith(".SH "):
            current = line[4:].strip('"')
            sections[current] = []
        elif current:
            sections[current].append(line)
    return sections


def synopsis_options(sections):
    """Each command's options in the manual's synopsis, a .br-separated block a form."""
    by_command, block = {}, []
    for line in sections["SYNOPSIS"] + [".br"]:
        if line != ".br":
            block.append(line)
            continue
        head = [w for _, w in words(block[0])] if block else []
        if head[:1] == ["tgatool"] and len(head) == 2:
            commands, rest = [head[1]], block[1:]
        elif head == ["tgatool"] and len(block) > 1:
            # The batch's form: {copy | grey | convert [options]} and what follows.
            commands = [w for _, w in words(block[1]) if re.match(r"^[a-z]+$", w) and w != "options"]
            rest = block[2:]
        else:
            commands, rest = [], []
        for command in commands:
            by_command.setdefault(command, {}).update(options_in(rest))
        block = []
    return by_command


def entries(sections):
    """The options given an entry (.TP) of their own: in OPTIONS, and in the
    commands' own lists (.RS ... .RE) in COMMANDS."""
    found = {}
    for name, nested_only in (("OPTIONS", False), ("COMMANDS", True)):
        depth = 0
        lines = sections[name]
        for i, line in enumerate(lines):
            depth += 1 if line == ".RS" else -1 if line == ".RE" else 0
            if line == ".TP" and (depth > 0 or not nested_only) and i + 1 < len(lines):
                found.update(options_in([lines[i + 1]]))
    return found


def page_table():
    """docs/tgatool.md's table of options: {command: {option: value}} and the
    other names, each (command, other name, option)."""
    with open(os.path.join(ROOT, "docs", "tgatool.md")) as page:
        lines = page.read().splitlines()
    start = lines.index("| command | options |")
    options, others = {}, set()
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        commands_cell, options_cell = [cell.strip() for cell in line.strip("|").split("|")]
        for command in re.findall(r"`([a-z]+)`", commands_cell):
            options.setdefault(command, {})
            for option, other in re.findall(r"`([^`]+)`(?: \(`([^`]+)`\))?", options_cell):
                name, _, value = option.partition(" ")
                options[command][name] = value.lower() or None
                if other:
                    others.add((command, other, name))
    return options, others


class Options(unittest.TestCase):
    def setUp(self):
        self.rows = table()
        self.commands = sorted({row.command for row in self.rows})
        self.assertIn("convert", self.commands)

    def test_the_manuals_synopsis_gives_every_command_its_options(self):
        synopsis = synopsis_options(manual())
        for command in self.commands:
            with self.subTest(command):
                wanted = {row.primary: row.value for row in self.rows if row.command == command}
                self.assertEqual(synopsis.get(command, {}), wanted)

    def test_every_option_has_an_entry_in_the_manual_and_no_other_has(self):
        found = entries(manual())
        names = {}
        for row in self.rows:
            for name in row.names:
                names[name] = row.value
        for name in TOOL_OPTIONS:
            names.setdefault(name, None)
        self.assertEqual(found, names)

    def test_the_pages_table_of_options_is_the_tools(self):
        options, others = page_table()
        # A command without options has "none" in the page, and no rows in the table.
        self.assertEqual(sorted(command for command in options if options[command]), self.commands)
        for command in self.commands:
            with self.subTest(command):
                wanted = {row.primary: row.value for row in self.rows if row.command == command}
                self.assertEqual(options[command], wanted)
        wanted_others = set()
        for row in self.rows:
            for other in (row.short, row.other):
                if other and other != row.primary:
                    wanted_others.add((row.command, other, row.primary))
        self.assertEqual(others, wanted_others)


if __name__ == "__main__":
    TGATOOL, ROOT = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
