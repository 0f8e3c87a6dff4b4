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
from harness import describe_difference  # noqa: E402

TIME_LIMIT = 60


def run(command_start, case, folder, how, errors):
    """Runs one case one way; gives standard output's bytes and the status.
    Standard error goes to the file errors."""
    keys_path = os.path.join(folder, "keys")
    with open(keys_path, "wb") as keys:
        keys.write(case["keys"])
    command = command_start + case["words"]
    if how == "pipe out, keys from a file":
        with open(keys_path, "rb") as keys:
            done = subprocess.run(command, cwd=folder, stdin=keys, stdout=subprocess.PIPE,
                                  stderr=errors, timeout=TIME_LIMIT)
        return done.stdout, done.returncode
    if how == "file out, keys from a pipe":
        out_path = os.path.join(folder, "out")
        with open(out_path, "wb") as out:
            child = subprocess.Popen(command, cwd=folder, stdin=subprocess.PIPE, stdout=out,
                                     stderr=errors)
            try:
                child.communicate(case["keys"], timeout=TIME_LIMIT)
            finally:
                child.kill()
                child.wait()
        with open(out_path, "rb") as out:
            return out.read(), child.returncode
    if how == "the file":
        # Nothing may be written, and the file must stay as it was.
        path = os.path.join(folder, case["file_name"])
        with open(path, "rb") as f:
            before = f.read()
        with open(keys_path, "rb") as keys, open(path, "ab") as out:
            done = subprocess.run(command, cwd=folder, stdin=keys, stdout=out, stderr=errors,
                                  timeout=TIME_LIMIT)
        with open(path, "rb") as f:
            after = f.read()
        return after[len(before):] if after.startswith(before) else b"<changed>", done.returncode
    with open(keys_path, "rb") as keys:
        if how == "full":
            with open("/dev/full", "wb") as full:
                done = subprocess.run(command, cwd=folder, stdin=keys, stdout=full, stderr=errors,
                                      timeout=TIME_LIMIT)
        elif how == "closed":
            done = subprocess.run(command, cwd=folder, stdin=keys, stderr=errors,
                                  timeout=TIME_LIMIT, preexec_fn=lambda: os.close(1))
        elif how == "broken pipe":
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                done = subprocess.run(command, cwd=folder, stdin=keys, stdout=write_end,
                                      stderr=errors, timeout=TIME_LIMIT)
            finally:
                os.close(write_end)
        else:
            raise ValueError(how)
    return b"", done.returncode


def problems_of(command_start, case, how):
    """Runs one case one way; gives what is wrong with the result."""
    with tempfile.TemporaryDirectory() as folder:
        if case["file"] is not None:
            with open(os.path.join(folder, case["file_name"]), "wb") as f:
                f.write(case["file"])
        errors_path = os.path.join(folder, "errors")
        try:
            with open(errors_path, "wb") as errors:
                got, status = run(command_start, case, folder, how, errors)
        except subprocess.TimeoutExpired:
            return ["no end within %d s" % TIME_LIMIT]
        with open(errors_path, "rb") as errors:
            error_text = errors.read()
    problems = []
    if got != case["expected"]:
        problems.append(describe_difference(got, case["expected"]))
    if status != case["status"]:
        problems.append("status %d, expected %d" % (status, case["status"]))
    # Everything, messages included, goes to standard output.
    if error_text:
        problems.append("standard error got %r" % error_text[-200:])
    return problems


def run_table(command_start, cases, attempts=1):
    """Runs the cases; gives the numbers passed and failed. With more than
    one attempt, a case that fails is run again, and it passes only if a
    later attempt passes; every failed attempt is reported."""
    passed = failed = 0
    for case in cases:
        ways = ["pipe out, keys from a file", "file out, keys from a pipe"] \
            if case["stdout"] == "redirected" else [case["stdout"]]
        for how in ways:
            for attempt in range(1, attempts + 1):
                problems = problems_of(command_start, case, how)
                if not problems:
                    break
                print("%s %s (%s): %s" % ("FAIL" if attempt == attempts else "RETRY", case["name"],
                                          how, "; ".join(problems)))
            if problems:
                failed += 1
            else:
                passed += 1
    return passed, failed


def main():
    passed, failed = run_table([os.path.abspath(sys.argv[1])], table.build_cases())
    print("table on POSIX: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
