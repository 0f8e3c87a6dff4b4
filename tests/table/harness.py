# SPDX-License-Identifier: MIT
"""What the table's runners share. The runners put tests/support on the
module path first, for the program's texts (testing.py)."""


def describe_difference(got, expected):
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    return "%d bytes, expected %d; first difference at %d: got %r, expected %r" % (
        len(got), len(expected), at, got[max(0, at - 20):at + 20], expected[max(0, at - 20):at + 20])


class Tally:
    """Counts the cases that passed and failed, and prints each failure with
    the detail that tells how it ran."""

    def __init__(self):
        self.passed = self.failed = 0

    def add(self, name, detail, problems):
        if problems:
            self.failed += 1
            print("FAIL %s [%s]: %s" % (name, detail, "; ".join(problems)))
        else:
            self.passed += 1


def report(platform, passed, failed, left_out):
    """Prints the cases left out and the closing line; gives the exit status."""
    for name, reason in left_out:
        print("left out: %s (%s)" % (name, reason))
    print("table on %s: %d passed, %d failed, %d left out" % (platform, passed, failed, len(left_out)))
    return 1 if failed else 0
