# SPDX-License-Identifier: MIT
"""Runs the end-to-end table against the Windows build under wine:
python3 run_windows.py VORLE.EXE PIPE_KEYS.EXE

wine runs in a fresh prefix in a temporary folder, with its messages off;
each case runs as on POSIX, with standard output a pipe and a file. The
cases that use all of their keys run once more with the keys through a pipe
of Windows' own (PIPE_KEYS.EXE, the tests' own program), whose end a read
meets as ERROR_BROKEN_PIPE. The cases that cannot run on Windows are listed
with the reason.

Without wine the run is reported as skipped (exit status 77), except in CI
(VORLE_CI set), where it fails.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import table  # noqa: E402
from harness import report  # noqa: E402
from run_posix import run_table  # noqa: E402
from emulators import WineDidNotStart, wine_prefix  # noqa: E402
from testing import built_program, skipped, find_tool  # noqa: E402
from before_wait import first_screenful_problem  # noqa: E402



def main():
    program = os.path.abspath(built_program(sys.argv[1], "mingw-w64 (x86_64-w64-mingw32-g++)"))
    pipe_keys = os.path.abspath(sys.argv[2])
    wine = find_tool("wine")
    if wine is None:
        return skipped("wine not found")
    cases, left_out = [], []
    for case in table.build_cases():
        if case["windows"]:
            cases.append(case)
        else:
            left_out.append((case["name"], case["why_not_windows"]))
    try:
        with wine_prefix():
            # wine itself now and then fails to start a program (no output,
            # status 1); a case that fails so is run once more, and
            # reported.
            passed, failed = run_table([wine, program], cases, attempts=2)
            through_pipe = [case for case in cases if case["stdout"] == "redirected" and
                            case["keys_used"] == len(case["keys"])]
            more_passed, more_failed = run_table([wine, pipe_keys, program], through_pipe,
                                                 attempts=2,
                                                 redirected=["keys through a Windows pipe"])
            passed, failed = passed + more_passed, failed + more_failed
            # Keys from a pipe with nothing in it yet: what was written is
            # out before the wait. Not a case of the table, which gives all
            # keys at once.
            with tempfile.TemporaryDirectory() as folder:
                problem = first_screenful_problem([wine, program], folder)
    except WineDidNotStart as reason:
        return skipped(str(reason))
    if problem:
        print("FAIL the first screenful is out before the wait for a key: " + problem)
        failed += 1
    else:
        passed += 1
    return report("Windows", passed, failed, left_out)


if __name__ == "__main__":
    sys.exit(main())
