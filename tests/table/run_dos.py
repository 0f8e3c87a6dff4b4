# SPDX-License-Identifier: MIT
"""Runs the end-to-end table against the DOS build in DOSBox:
python3 run_dos.py VORLE.COM

All cases run in one DOSBox start: each case gets a folder of its own with
its input file and keys file, and one batch file runs them all with standard
input and output redirected, recording each exit status. The cases that
cannot run under DOS are listed with the reason. Besides the shared table,
DOS-only cases check how the start-up splits the command tail into words.

Without dosbox the run is reported as skipped (exit status 77), except in CI
(VORLE_CI set), where it fails.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import table  # noqa: E402
from harness import Tally, report, describe_difference  # noqa: E402
from emulators import assemble, run_batch_in_dosbox  # noqa: E402
from testing import built_program, skipped, find_tool  # noqa: E402

# The longest a case may take; a case that takes longer has hung, fails by
# name, and the cases after it run in a new start of DOSBox.
CASE_TIME_LIMIT = 60
DOS_INPUT = "INPUT.TXT"
LONGEST_TAIL = 126
FULL_TAIL = 127
DOSBOX_TAIL_BLANKS = 3
# The exit statuses that a case's batch lines tell apart, highest first:
# "if errorlevel N" holds for every status of N or more. 3 to 6 are the
# loader's own (dos/short_memory.S).
STATUS_STEPS = [(255, "255"), (7, "7 to 254"), (6, "6"), (5, "5"), (4, "4"), (3, "3"),
                (2, "2"), (1, "1"), (0, "0")]
LOADER_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos",
                             "short_memory.S")
LOADER = "SHORT.COM"
# A block of 64 KiB, the most a .COM program uses.
FULL_SEGMENT = 0x1000



def quote_word(word):
    """Writes a word so that the start-up's splitting gives it back."""
    if word and not any(c in word for c in ' \t"'):
        return word
    return '"' + word.replace('"', '\\"') + '"'


def tail_case(name, tail, expected, status, file=None, keys=b"", keys_from="KEYS.TXT",
              full=False, onto_input=False, file_in_sub=None):
    """keys_from is what standard input is redirected from: the case's keys
    file, or a device. full: standard output goes to a full drive. onto_input:
    standard output is appended to the input file, which must stay as it was.
    file_in_sub: the bytes of SUB\\INPUT.TXT, a file of the same name in
    another folder; with onto_input, expected is what INPUT.TXT holds at
    the end."""
    return dict(name=name, tail=tail, file=file, keys=keys, expected=expected, status=status,
                keys_from=keys_from, full=full, onto_input=onto_input, launched=None,
                file_in_sub=file_in_sub)


def launched_case(name, raw_tail, expected, status, file=None, keys=b"",
                  paragraphs=FULL_SEGMENT):
    """A case that the tests' loader runs, as another launcher would: in a
    memory block of the given size, with raw_tail as the PSP holds it at
    80h (its length byte first), so that the length may count the CR or
    the tail have none."""
    case = tail_case(name, raw_tail[1:].decode("latin-1"), expected, status, file, keys)
    case["launched"] = (paragraphs, raw_tail)
    return case


def launcher(case, folder):
    """The program, in the folder folder, that runs the case, and the tail
    it is given: VORLE.COM with the case's tail, or the loader with the
    block's size and VORLE.COM (the case's own tail is in TAIL.DAT)."""
    if case["launched"] is None:
        return folder + "VORLE.COM", case["tail"]
    return folder + LOADER, "%04X %sVORLE.COM" % (case["launched"][0], folder)


def write_case_files(folder, case):
    """The case's input file, keys (even none: without its keys file
    DOSBox's shell would leave the keyboard as standard input, and the case
    would wait for ever) and, for the loader, its tail, into folder."""
    files = {"KEYS.TXT": case["keys"]}
    if case["file"] is not None:
        files[DOS_INPUT] = case["file"]
    if case["launched"] is not None:
        files["TAIL.DAT"] = case["launched"][1]
    if case["file_in_sub"] is not None:
        os.mkdir(os.path.join(folder, "SUB"))
        files[os.path.join("SUB", DOS_INPUT)] = case["file_in_sub"]
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# A drive that is full: a tmpfs of this size, filled, mounted as D:.
FULL_DRIVE_SIZE = "16k"


@contextlib.contextmanager
def full_drive():
    """A host folder on a filled 16 KiB tmpfs, or None where the machine
    lets no such file system be mounted (it takes root)."""
    with tempfile.TemporaryDirectory() as folder:
        mounted = os.geteuid() == 0 and subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=" + FULL_DRIVE_SIZE, "tmpfs", folder],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60).returncode == 0
        if not mounted:
            yield None
            return
        try:
            try:
                with open(os.path.join(folder, "FILLER"), "wb") as f:
                    while True:
                        f.write(b"\0" * 1024)
                        f.flush()
            except OSError:
                pass
            yield folder
        finally:
            subprocess.run(["umount", folder], timeout=60)


def full_drive_cases():
    """DOS-only cases on a full drive, D:, as a file of standard output:
    text far past what DOSBox holds back gives a failed write, 255."""
    text = b"".join(table.numbered_lines(5000))
    return [tail_case("a text into a full drive gives 255", "input.txt 32767", b"", 255,
                      file=text, full=True)]


def tail_cases(tail_blanks=DOSBOX_TAIL_BLANKS):
    """DOS-only cases: command tails as typed, seen through the open-failure
    message (which echoes word 1 unchanged) or through the screenful size.
    tail_blanks: how many blanks the shell adds to the tail."""
    failure = table.open_failure
    lines = table.numbered_lines(30)
    spaces = b" " * 100

    def paging(size):
        return table.paged(lines, size, spaces)

    return [
        tail_case("a quoted word keeps its spaces and tabs", '"my  file\t.txt"',
                  failure(b"my  file\t.txt"), 1),
        tail_case("a run of separators counts as one", ' \t  \t missing.txt  \t ',
                  failure(b"missing.txt"), 1),
        tail_case("a backslash before a quote gives a quote", 'a\\"b.txt',
                  failure(b'a"b.txt'), 1),
        tail_case("an escaped quote inside a quoted word", '"say \\"hi\\" now"',
                  failure(b'say "hi" now'), 1),
        tail_case("a backslash elsewhere stays", 'dir\\name.txt', failure(b"dir\\name.txt"), 1),
        tail_case("a quote ends the word in progress", 'ab"cd ef"', failure(b"ab"), 1),
        tail_case("a quoted word runs to the end without its closing quote", '"open end.txt',
                  failure(b"open end.txt"), 1),
        tail_case("an empty quoted word is a word", '"" input.txt', failure(b""), 1),
        tail_case("a quoted numlines", 'input.txt "5"', paging(4), 0, file=b"".join(lines),
                  keys=spaces),
        tail_case("tabs separate numlines", '\tinput.txt\t\t6', paging(5), 0,
                  file=b"".join(lines), keys=spaces),
        tail_case("numlines with a space inside quotes is still three words", 'input.txt "5 x"',
                  paging(4), 0, file=b"".join(lines), keys=spaces),
        tail_case("four words ignore numlines", 'input.txt 5 x', paging(20), 0,
                  file=b"".join(lines), keys=spaces),
        tail_case("an empty quoted fourth word counts", 'input.txt 5 ""', paging(20), 0,
                  file=b"".join(lines), keys=spaces),
        # The longest tail a shell passes, 126 bytes: numlines at its very
        # end is read (5, where a tail cut short gives the default). DOSBox
        # keeps the three blanks around the redirections it takes out.
        tail_case("numlines at the end of a 126-byte tail",
                  "input.txt" + " " * (LONGEST_TAIL - tail_blanks - len("input.txt") - 1)
                  + "5", paging(4), 0, file=b"".join(lines), keys=spaces),
        # NUL is a character device but not the console: its end is the end
        # of the keys, where the console's key read would wait for ever.
        tail_case("keys from NUL end at the first prompt", "input.txt",
                  table.paged(lines, 20, b""), 0, file=b"".join(lines), keys_from="NUL"),
        # NUL reads as an empty file, on a real DOS as in DOSBox, where it
        # gives endless zero bytes.
        tail_case("NUL as the file is empty", "NUL", b"", 0, keys=spaces),
        # Two files, one 8.3 name: no file pages into itself.
        tail_case("a file of the same name in another folder pages onto this one",
                  "sub\\input.txt", b"before\r\n" + table.paged(lines, 20, spaces), 0,
                  file=b"before\r\n", keys=spaces, onto_input=True,
                  file_in_sub=b"".join(lines)),
    ] + launched_tail_cases()


def launched_tail_cases():
    """Tails that other launchers give: the words end at the first CR or at
    the length, whichever comes first."""
    lines = table.numbered_lines(30)
    spaces = b" " * 100
    tail = b" input.txt 5"
    # The whole PSP from 81h, with no room for a CR: numlines ends at 0FFh.
    full = b" input.txt" + b" " * (FULL_TAIL - len(b" input.txt") - 2) + b"25"
    return [
        launched_case("a length that counts the CR", bytes([len(b" input.txt") + 1]) +
                      b" input.txt\r", table.paged(lines, 20, spaces), 0, b"".join(lines),
                      spaces),
        launched_case("a CR before the length's end ends the words",
                      bytes([len(tail) + 4]) + tail + b"\r 25", table.paged(lines, 4, spaces),
                      0, b"".join(lines), spaces),
        launched_case("a tail of 127 bytes with no CR", bytes([len(full)]) + full,
                      table.paged(lines, 24, spaces), 0, b"".join(lines), spaces),
    ]


def shared_cases(tail_blanks=DOSBOX_TAIL_BLANKS, runs=lambda case: case["dos"]):
    """The shared table's cases that can run under DOS, as tails, and the
    ones left out with their reasons. runs tells whether this DOS can run a
    case."""
    runnable, left_out = [], []
    for case in table.build_cases():
        if not runs(case):
            left_out.append((case["name"], case["why_not_dos"]))
            continue
        tail = " ".join(quote_word(word) for word in case["words"])
        if len(tail) + tail_blanks > LONGEST_TAIL:
            left_out.append((case["name"], "the command line is over 126 characters"))
            continue
        runnable.append(tail_case(case["name"], tail, case["expected"], case["status"],
                                  case["file"], case["keys"], full=case["stdout"] == "full",
                                  onto_input=case["stdout"] == "the file"))
    return runnable, left_out


def batch_lines(number, case):
    folder = "T%03d" % number
    output = ("> D:\\OUT.TXT" if case["full"] else ">> " + DOS_INPUT if case["onto_input"]
              else "> OUT.TXT")
    program, tail = launcher(case, "C:\\")
    lines = ["cd \\" + folder,
             "%s < %s %s %s" % (program, case["keys_from"], output, tail)]
    for value, label in STATUS_STEPS:
        lines.append("if errorlevel %d goto S%d_%d" % (value, number, value))
    for value, label in STATUS_STEPS:
        lines += [":S%d_%d" % (number, value), "echo %s> STATUS.TXT" % label,
                  "goto E%d" % number]
    lines += [":E%d" % number, "cd \\"]
    return lines


def run_in_dosbox(dosbox, program, cases, drive, full):
    """Runs the cases; gives the numbers of those that hung."""
    shutil.copy(program, os.path.join(drive, "VORLE.COM"))
    assemble(LOADER_SOURCE, os.path.join(drive, LOADER), os.path.dirname(drive))
    for number, case in enumerate(cases):
        folder = os.path.join(drive, "T%03d" % number)
        os.mkdir(folder)
        write_case_files(folder, case)

    def finished(number):
        return os.path.exists(os.path.join(drive, "T%03d" % number, "STATUS.TXT"))

    hung = []
    start = 0
    while start < len(cases):
        lines = [line for number in range(start, len(cases))
                 for line in batch_lines(number, cases[number])]
        ended = run_batch_in_dosbox(dosbox, drive, lines, CASE_TIME_LIMIT,
                                    progress=lambda: sum(map(finished, range(len(cases)))),
                                    full_drive=full)
        if ended:
            break
        stuck = next(n for n in range(start, len(cases)) if not finished(n))
        hung.append(stuck)
        start = stuck + 1
    return hung


def result_of(drive, number, written="OUT.TXT"):
    folder = os.path.join(drive, "T%03d" % number)

    def read(name):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()
    status = read("STATUS.TXT")
    return read(written), status.strip().decode("latin-1") if status is not None else None


def main():
    program = os.path.abspath(built_program(sys.argv[1], "Open Watcom or g++ for x86"))
    dosbox = find_tool("dosbox")
    if dosbox is None:
        return skipped("dosbox not found")
    with full_drive() as full, tempfile.TemporaryDirectory() as top:
        runnable, left_out = shared_cases()
        cases = runnable + tail_cases()
        if full is not None:
            cases += full_drive_cases()
        else:
            left_out += [(case["name"], "needs a full drive: a %s tmpfs, which takes root"
                          % FULL_DRIVE_SIZE) for case in full_drive_cases()]
        drive = os.path.join(top, "c")
        os.mkdir(drive)
        hung = run_in_dosbox(dosbox, program, cases, drive, full)
        tally = Tally()
        for number, case in enumerate(cases):
            got, status = result_of(drive, number,
                                    DOS_INPUT if case["onto_input"] else "OUT.TXT")
            if case["full"] and status is not None:
                got = b""  # nothing fits on the full drive
            expected_status = next(label for value, label in STATUS_STEPS if case["status"] >= value)
            problems = []
            if number in hung:
                problems.append("no end within %d s" % CASE_TIME_LIMIT)
            elif got is None or status is None:
                problems.append("the case did not run")
            else:
                if got != case["expected"]:
                    problems.append(describe_difference(got, case["expected"]))
                if status != expected_status:
                    problems.append("status %s, expected %s" % (status, expected_status))
            tally.add(case["name"], case["tail"], problems)
    return report("DOS", tally.passed, tally.failed, left_out)


if __name__ == "__main__":
    sys.exit(main())
