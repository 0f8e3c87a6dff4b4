# SPDX-License-Identifier: MIT
"""Names each test of the last ctest run that was skipped, and why:
python3 skipped_tests.py BUILD_DIR

ctest runs it after the tests (CTestCustom.cmake), since its own summary
names a skipped test without its reason. The reason is the line that a
skipped test printed (testing.skipped), found in ctest's log of the run,
which is LastTest.log.tmp until ctest has ended."""
import os
import re
import sys


def skipped_tests(log):
    """(test, reason) for each test whose output gives a reason to skip, in
    the order of the log, each once."""
    found = []
    test = None
    for line in log.splitlines():
        started = re.match(r"^\d+/\d+ Testing: (\S+)$", line)
        if started:
            test = started.group(1)
        elif test is not None and line.startswith("skipped: "):
            entry = (test, line[len("skipped: "):].strip())
            if entry not in found:
                found.append(entry)
    return found


def main():
    path = os.path.join(sys.argv[1], "Testing", "Temporary", "LastTest.log")
    if os.path.exists(path + ".tmp"):
        path += ".tmp"
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            found = skipped_tests(f.read())
    except OSError:
        return 0
    if found:
        print("Skipped, and why (README.md says what each needs):")
        for test, reason in found:
            print("    %s: %s" % (test, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
