# SPDX-License-Identifier: MIT
"""Runs the end-to-end table against the POSIX build: python3 run_posix.py VORLE

Every redirected case runs twice: standard output to a pipe with the keys
from a file, and standard output to a file with the keys from a pipe.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import table  # noqa: E402
from harness import describe_difference, report  # noqa: E402

TIME_LIMIT = 60


def keys_from_file(folder, case):
    return open(os.path.join(folder, "keys"), "rb")


def output_file(folder, case):
    return open(os.path.join(folder, "out"), "wb")


def appended_input(folder, case):
    return open(os.path.join(folder, case["file_name"]), "ab")


def broken_pipe(folder, case):
    read_end, write_end = os.pipe()
    os.close(read_end)
    return os.fdopen(write_end, "wb")


# The ways a case's standard input and output are set up: for each, where
# the keys come from ("pipe": a pipe that holds them all) and
# where its output goes ("pipe": read from its standard output; "closed":
# descriptor 1 closed in the child), and from where the bytes it wrote are
# read back afterwards (None: nothing to read).
WAYS = {
    "pipe out, keys from a file": dict(keys=keys_from_file, out="pipe", written=None),
    # The keys from a file, which the command (run_windows.py's pipe_keys)
    # hands on through a pipe of its own.
    "keys through a Windows pipe": dict(keys=keys_from_file, out="pipe", written=None),
    "file out, keys from a pipe": dict(keys="pipe", out=output_file, written="out"),
    "the file": dict(keys=keys_from_file, out=appended_input, written="the file"),
    "full": dict(keys=keys_from_file, out=lambda folder, case: open("/dev/full", "wb"),
                 written=None),
    "closed": dict(keys=keys_from_file, out="closed", written=None),
    "broken pipe": dict(keys=keys_from_file, out=broken_pipe, written=None),
}


def keys_left_in(stdin):
    """What the next reader of standard input gets, once the program ended:
    the rest of a pipe that holds no more, or the file from its offset."""
    left = b""
    while True:
        data = os.read(stdin.fileno(), 65536)
        if not data:
            return left
        left += data


def run(command_start, case, folder, how, errors):
    """Runs one case one way; gives standard output's bytes, the status and
    the keys left for the next reader. Standard error goes to the file
    errors."""
    way = WAYS[how]
    with open(os.path.join(folder, "keys"), "wb") as keys:
        keys.write(case["keys"])
    input_path = os.path.join(folder, case["file_name"])
    before = None
    if way["written"] == "the file":
        # Nothing may be written, and the file must stay as it was.
        with open(input_path, "rb") as f:
            before = f.read()
    if way["keys"] == "pipe":
        # The table's keys fit a pipe; it holds them all, with no writer
        # left, before the program starts.
        read_end, write_end = os.pipe()
        os.write(write_end, case["keys"])
        os.close(write_end)
        stdin = os.fdopen(read_end, "rb")
    else:
        stdin = way["keys"](folder, case)
    stdout = subprocess.PIPE if way["out"] == "pipe" else \
        None if way["out"] == "closed" else way["out"](folder, case)
    closing = (lambda: os.close(1)) if way["out"] == "closed" else None
    try:
        try:
            child = subprocess.Popen(command_start + case["words"], cwd=folder, stdin=stdin,
                                     stdout=stdout, stderr=errors, preexec_fn=closing)
        finally:
            if stdout not in (subprocess.PIPE, None):
                stdout.close()
        try:
            got, _ = child.communicate(timeout=TIME_LIMIT)
        finally:
            child.kill()
            child.wait()
        keys_left = keys_left_in(stdin)
    finally:
        stdin.close()
    if way["written"] == "out":
        with open(os.path.join(folder, "out"), "rb") as out:
            got = out.read()
    elif way["written"] == "the file":
        with open(input_path, "rb") as f:
            after = f.read()
        got = after[len(before):] if after.startswith(before) else b"<changed>"
    return got or b"", child.returncode, keys_left


def problems_of(command_start, case, how):
    """Runs one case one way; gives what is wrong with the result, and
    whether the program seems never to have started (no byte out, status
    1: how wine fails now and then to start a program)."""
    with tempfile.TemporaryDirectory() as folder:
        if case["file"] is not None:
            with open(os.path.join(folder, case["file_name"]), "wb") as f:
                f.write(case["file"])
        errors_path = os.path.join(folder, "errors")
        try:
            with open(errors_path, "wb") as errors:
                got, status, keys_left = run(command_start, case, folder, how, errors)
        except subprocess.TimeoutExpired:
            return ["no end within %d s" % TIME_LIMIT], False
        with open(errors_path, "rb") as errors:
            error_text = errors.read()
    problems = []
    if got != case["expected"]:
        problems.append(describe_difference(got, case["expected"]))
    if status != case["status"]:
        problems.append("status %d, expected %d" % (status, case["status"]))
    if keys_left != case["keys"][case["keys_used"]:]:
        problems.append("%d keys left for the next reader, expected %d"
                        % (len(keys_left), len(case["keys"]) - case["keys_used"]))
    # Everything, messages included, goes to standard output.
    if error_text:
        problems.append("standard error got %r" % error_text[-200:])
    return problems, got == b"" and status == 1


def run_table(command_start, cases, attempts=1,
              redirected=("pipe out, keys from a file", "file out, keys from a pipe")):
    """Runs the cases; gives the numbers passed and failed. A redirected
    case runs each of the ways redirected names. With more than one
    attempt, a case that fails as a program that never started does is run
    again, and it passes only if a later attempt passes; every failed
    attempt is reported. Any other failure is final at once."""
    passed = failed = 0
    for case in cases:
        ways = redirected if case["stdout"] == "redirected" else [case["stdout"]]
        for how in ways:
            for attempt in range(1, attempts + 1):
                problems, never_started = problems_of(command_start, case, how)
                if not problems:
                    break
                final = attempt == attempts or not never_started
                print("%s %s (%s): %s" % ("FAIL" if final else "RETRY", case["name"], how,
                                          "; ".join(problems)))
                if final:
                    break
            if problems:
                failed += 1
            else:
                passed += 1
    return passed, failed


def main():
    passed, failed = run_table([os.path.abspath(sys.argv[1])], table.build_cases())
    return report("POSIX", passed, failed, [])


if __name__ == "__main__":
    sys.exit(main())
