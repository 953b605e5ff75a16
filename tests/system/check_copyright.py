#!/usr/bin/env python3
"""Checks a Debian copyright file in the machine-readable format (copyright-format
1.0) against the project's LICENSE, for tests/system/test_package.sh. lintian
reads little of a binary package's copyright file, so this says what it would
not: the header paragraph's fields, a Files paragraph for every file, a licence
text for every licence named, and that text the same as the one in LICENSE.

    tests/system/check_copyright.py COPYRIGHT LICENSE
"""
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def paragraphs(text):
    """The file's paragraphs, each a dict of field name to (first line, continuation lines)."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                if name is None:
                    raise ValueError("a continuation line before any field: %r" % line)
                fields[name][1].append(line[1:])
            else:
                name, sep, value = line.partition(":")
                if not sep or not name or " " in name:
                    raise ValueError("not a field: %r" % line)
                if name in fields:
                    raise ValueError("field %s twice in one paragraph" % name)
                fields[name] = (value.strip(), [])
        result.append(fields)
    return result


def licence_text(lines):
    """A licence's text as plain paragraphs: "." lines are the blank lines between them."""
    return "\n".join("" if line == "." else line for line in lines).strip()


def words(text):
    return " ".join(text.split())


def main(copyright_path, licence_path):
    with open(copyright_path) as f:
        paras = paragraphs(f.read())
    header, rest = paras[0], paras[1:]
    problems = []
    if header.get("Format", ("",))[0] != FORMAT:
        problems.append("the first paragraph's Format is not %s" % FORMAT)
    if "Upstream-Name" not in header:
        problems.append("no Upstream-Name")
    files = [p for p in rest if "Files" in p]
    texts = {p["License"][0]: p["License"][1] for p in rest if "Files" not in p and "License" in p}
    if not files or files[0]["Files"][0] != "*":
        problems.append("the first Files paragraph is not Files: *")
    for para in files:
        for field in ("Copyright", "License"):
            if field not in para or not para[field][0]:
                problems.append("Files: %s has no %s" % (para["Files"][0], field))
        name, lines = para.get("License", ("", []))
        if name and not lines and name not in texts:
            problems.append("licence %s has neither a text nor a License paragraph" % name)
    for name, lines in texts.items():
        if not lines:
            problems.append("the License paragraph of %s has no text" % name)

    # The Expat text is LICENSE's, after its title and copyright line.
    with open(licence_path) as f:
        licence = f.read()
    permission = licence[licence.index("Permission is hereby granted"):]
    expat = texts.get("Expat") or next((p["License"][1] for p in files if p["License"][0] == "Expat"), None)
    if expat is None:
        problems.append("no Expat licence text")
    elif words(licence_text(expat)) != words(permission):
        problems.append("the Expat text differs from LICENSE's")
    holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M)
    if holder and not any(words(holder.group(1)) in words(p["Copyright"][0]) for p in files if "Copyright" in p):
        problems.append("no Files paragraph names LICENSE's copyright holder, %s" % holder.group(1))

    for problem in problems:
        print("copyright: %s" % problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except ValueError as error:
        sys.exit("copyright: %s" % error)
