# SPDX-License-Identifier: MIT
"""Runs the DOS table against the DOS build on a real DOS kernel, the
FreeDOS kernel in qemu (see support/real_dos.py for where it is found):
python3 run_real_dos.py VORLE.COM

The cases are those of the DOSBox table (run_dos.py), with the shell's
redirections made by the tests' own shell, which passes a tail with one
leading blank. The kernel's file tables tell whether standard output is the
input file, so that case runs here too, and so do the shared cases of a
full standard output: drive B: is a floppy with no byte free, and the
kernel writes through to it. The cases run in groups, one
machine each, side by side; a case that does not end within its time limit
fails by name and its group goes on with a new start.

Without the kernel the run is skipped (exit status 77) and says why; with
it, a missing qemu or mtools is an error in CI (VORLE_CI set).
"""
import concurrent.futures
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import real_dos  # noqa: E402
import run_dos  # noqa: E402
from harness import Tally, report, describe_difference  # noqa: E402
from emulators import assemble  # noqa: E402
from testing import built_program, skipped, find_tool  # noqa: E402

SHELL_TAIL_BLANKS = 1
# A case's time limit: a base, and more for a long file, which plain
# emulation reads slowly.
BASE_TIME_LIMIT = 30
BYTES_A_SECOND = 20000
GROUPS = 4


def dos_cases():
    runnable, left_out = run_dos.shared_cases(
        SHELL_TAIL_BLANKS,
        runs=lambda case: case["dos"] or case["stdout"] in ("the file", "full"))
    return runnable + run_dos.tail_cases(SHELL_TAIL_BLANKS) + run_dos.full_drive_cases(), left_out


def run_group(kernel, program, cases, top):
    """Runs cases on one machine; gives per case (output, exit code or None,
    whether it hung)."""
    work = os.path.join(top, "work")
    tree = os.path.join(top, "tree")
    os.makedirs(work)
    os.makedirs(tree)
    shutil.copy(program, os.path.join(tree, "VORLE.COM"))
    assemble(run_dos.LOADER_SOURCE, os.path.join(tree, run_dos.LOADER), work)
    listed = []
    for number, case in enumerate(cases):
        folder = "T%03d" % number
        os.mkdir(os.path.join(tree, folder))
        run_dos.write_case_files(os.path.join(tree, folder), case)
        output = ("+" + run_dos.DOS_INPUT if case["onto_input"] else
                  "B:\\OUT.TXT" if case["full"] else "OUT.TXT")
        program, tail = run_dos.launcher(case, "\\")
        listed.append((folder, case["keys_from"], output, " " + tail, program))
    image = os.path.join(work, "drive.img")
    real_dos.make_image(image, kernel, tree, work)
    # B: is a floppy with no byte free.
    full = os.path.join(work, "full.img")
    real_dos.make_full_drive(full, work)
    limits = [BASE_TIME_LIMIT + len(case["file"] or b"") // BYTES_A_SECOND for case in cases]
    lines = real_dos.run_cases(image, work, listed, limits,
                               lambda data: real_dos.put_file(image, data, "CASES.DAT"),
                               second=full)
    back = os.path.join(top, "back")
    os.mkdir(back)
    real_dos.get_files(image, back)
    results = []
    for number, (case, line) in enumerate(zip(cases, lines)):
        name = run_dos.DOS_INPUT if case["onto_input"] else "OUT.TXT"
        path = os.path.join(back, "T%03d" % number, name)
        got = None
        if case["full"]:
            got = b""  # nothing fits on the full drive
        elif os.path.exists(path):
            with open(path, "rb") as f:
                got = f.read()
        code = None
        if line is not None and not line.endswith("setup"):
            termination, value = line.split()[1:3]
            code = int(value, 16) if termination == "00" else "termination type " + termination
        results.append((got, code, line is None))
    return results


def run_in_groups(kernel, program, cases):
    """Runs the cases on GROUPS machines side by side (a floppy's root
    holds some 200 folders); gives per case what run_group gives, in the
    cases' order."""
    groups = [cases[n::GROUPS] for n in range(GROUPS)]
    with tempfile.TemporaryDirectory() as top, \
            concurrent.futures.ThreadPoolExecutor(GROUPS) as pool:
        runs = [pool.submit(run_group, kernel, program, group, os.path.join(top, "g%d" % n))
                for n, group in enumerate(groups)]
        results = {}
        for group, run in zip(groups, runs):
            for case, result in zip(group, run.result()):
                results[id(case)] = result
    return [results[id(case)] for case in cases]


def main():
    program = os.path.abspath(built_program(sys.argv[1], "Open Watcom or g++ for x86"))
    kernel, why = real_dos.find_kernel()
    if kernel is None:
        return skipped(why)
    for tool in ("qemu-system-i386", "mkfs.fat", "mcopy", "as", "ld"):
        if find_tool(tool) is None:
            return skipped("%s not found" % tool)
    cases, left_out = dos_cases()
    tally = Tally()
    for case, (got, code, hung) in zip(cases, run_in_groups(kernel, program, cases)):
        # Paged into itself, the input must stay as it was.
        into_itself = case["onto_input"] and case["file_in_sub"] is None
        expected = case["file"] if into_itself else case["expected"]
        problems = []
        if hung:
            problems.append("no end within its time limit")
        elif code is None:
            problems.append("the shell could not set the case up")
        else:
            if got != expected:
                problems.append("nothing written" if got is None
                                else describe_difference(got, expected))
            if code != case["status"]:
                problems.append("exit code %s, expected %d" % (code, case["status"]))
        tally.add(case["name"], case["tail"], problems)
    return report("a real DOS kernel", tally.passed, tally.failed, left_out)


if __name__ == "__main__":
    sys.exit(main())
