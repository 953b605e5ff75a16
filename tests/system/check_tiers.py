#!/usr/bin/env python3
"""Every test of a build carries exactly one tier label (unit, tool, display or
system), so that `ctest -L` and scripts/test --quick, which pick tests by their
tier, miss none. A test added without its label shows here by name.

    check_tiers.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys

TIERS = {"unit", "tool", "display", "system"}


def labels(test):
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            return prop["value"]
    return []


def main():
    listing = subprocess.run([sys.argv[1], "--show-only=json-v1", "--test-dir", sys.argv[2]], capture_output=True,
                             text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    wrong = []
    for test in tests:
        tiers = [label for label in labels(test) if label in TIERS]
        if len(tiers) != 1:
            wrong.append("%s: %s" % (test["name"], ", ".join(tiers) or "no tier"))
    if not tests:
        wrong.append("the build has no tests")
    for line in wrong:
        print("test without one tier label:", line)
    if wrong:
        sys.exit(1)
    print("tiers: %d tests, each of one tier" % len(tests))


main()
