# SPDX-License-Identifier: MIT
"""What the table's runners share. The runners put tests/support on the
module path first, for the program's texts (testing.py)."""


def describe_difference(got, expected):
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    return "%d bytes, expected %d; first difference at %d: got %r, expected %r" % (
        len(got), len(expected), at, got[max(0, at - 20):at + 20], expected[max(0, at - 20):at + 20])


def report(platform, passed, failed, left_out):
    """Prints the cases left out and the closing line; gives the exit status."""
    for name, reason in left_out:
        print("left out: %s (%s)" % (name, reason))
    print("table on %s: %d passed, %d failed, %d left out" % (platform, passed, failed, len(left_out)))
    return 1 if failed else 0
