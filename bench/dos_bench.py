# SPDX-License-Identifier: MIT
"""The DOS program's speed on a real DOS kernel:
python3 bench/dos_bench.py VORLE.COM [--baseline OTHER.COM] [--lines N]

Boots the FreeDOS kernel in qemu (found as the tests find it, see
tests/support/real_dos.py) with a clock that counts instructions, so that
the BIOS ticks each run takes (18.2 a second of the machine's time, 128 ns
an instruction) measure the work done, whatever else the host runs. Each
workload pages a numbered text of N lines (5,000 by default) through
VORLE.COM: to the console, to a file and to NUL, with one screenful of
32,766 lines (no prompt), and with a prompt every 4 lines, its keys spaces
from a file. With --baseline the other build runs the same workloads on
the same machine, and the ratio of the two is printed.

This is a benchmark, not a test: it prints figures and asserts nothing.
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
import real_dos  # noqa: E402

TICKS_A_SECOND = 18.2
# name, standard input, standard output, tail
WORKLOADS = [
    ("text to the console", "", "", "LONG.TXT 32767"),
    ("text to a file", "", "OUT.TXT", "LONG.TXT 32767"),
    ("text to NUL", "", "NUL", "LONG.TXT 32767"),
    ("prompts to the console", "KEYS.TXT", "", "LONG.TXT 5"),
    ("prompts to a file", "KEYS.TXT", "OUT.TXT", "LONG.TXT 5"),
]


def measure(kernel, program, lines, top):
    """The ticks each workload took, in WORKLOADS' order."""
    work = os.path.join(top, "work")
    tree = os.path.join(top, "tree")
    os.makedirs(work)
    os.makedirs(tree)
    shutil.copy(program, os.path.join(tree, "VORLE.COM"))
    with open(os.path.join(tree, "LONG.TXT"), "wb") as f:
        f.write(b"".join(b"line %d\r\n" % n for n in range(1, lines + 1)))
    with open(os.path.join(tree, "KEYS.TXT"), "wb") as f:
        f.write(b" " * (lines // 4 + 1))
    image = os.path.join(work, "drive.img")
    real_dos.make_image(image, kernel, tree, work)
    cases = [("\\", keys, output, " " + tail) for _, keys, output, tail in WORKLOADS]
    results = real_dos.run_cases(image, work, cases, [600] * len(cases),
                                 lambda data: real_dos.put_file(image, data, "CASES.DAT"),
                                 counted=True)
    return [int(line.split()[3], 16) if line and len(line.split()) > 3 else None
            for line in results]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--baseline")
    parser.add_argument("--lines", type=int, default=5000)
    arguments = parser.parse_args()
    kernel, why = real_dos.find_kernel()
    if kernel is None:
        print("no benchmark: " + why)
        return 1
    builds = [arguments.program] + ([arguments.baseline] if arguments.baseline else [])
    with tempfile.TemporaryDirectory() as top:
        ticks = [measure(kernel, os.path.abspath(build), arguments.lines,
                         os.path.join(top, str(n))) for n, build in enumerate(builds)]
    print("%d lines; BIOS ticks (seconds of the machine's time)" % arguments.lines)
    header = "%-24s %16s" % ("workload", "VORLE.COM")
    if arguments.baseline:
        header += " %16s %8s" % ("baseline", "ratio")
    print(header)
    for n, (name, _, _, _) in enumerate(WORKLOADS):
        row = "%-24s" % name
        for build in ticks:
            value = build[n]
            row += " %16s" % ("-" if value is None else
                              "%d (%.1f s)" % (value, value / TICKS_A_SECOND))
        if arguments.baseline and ticks[0][n] and ticks[1][n]:
            row += " %8.3f" % (ticks[0][n] / ticks[1][n])
        print(row)
    return 0


if __name__ == "__main__":
    sys.exit(main())
