# SPDX-License-Identifier: MIT
"""The throughput and memory benchmark: python3 bench/bench.py [VORLE] [--runs N] [--dir DIR]

Makes its own data with a fixed seed (about 3.3 GB in DIR, by default a
folder under /tmp that is removed at the end), then for each workload runs
vorle and the reference alternately, after a warm-up, and prints the median
wall times and their ratio. The reference for a file is

    cat FILE | cat > /dev/null

against

    vorle FILE NUMLINES < KEYS | cat > /dev/null

with KEYS a regular file of spaces, enough for every prompt. Peak resident
memory comes from the kernel's rusage of the first command of the pipe. The
time to the first prompt is taken on a pseudo-terminal.

This is a benchmark, not a test: it prints figures and asserts nothing.
"""
import argparse
import os
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GIB = 1 << 30
MIB = 1 << 20
SEED = 20261222
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from testing import PROMPT  # noqa: E402


def write_repeated(path, piece, size):
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(piece[:left])
            left -= len(piece)


def text_piece(rng, size):
    """Lines of 0 to about 100 bytes, each ended by a line feed."""
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 9)))
             for _ in range(2000)]
    out = bytearray()
    while len(out) < size:
        line = bytearray()
        goal = rng.randint(0, 100)
        while len(line) < goal:
            line += rng.choice(words) + b" "
        out += line[:goal] + b"\n"
    return bytes(out)


def make_data(folder):
    rng = random.Random(SEED)
    files = {}
    files["text"] = os.path.join(folder, "text-1g.txt")
    write_repeated(files["text"], text_piece(rng, 16 * MIB), GIB)
    files["long lines"] = os.path.join(folder, "lines-1m.txt")
    write_repeated(files["long lines"], b"x" * (MIB - 1) + b"\n", GIB)
    files["random"] = os.path.join(folder, "random-256m.bin")
    write_repeated(files["random"], rng.randbytes(16 * MIB), 256 * MIB)
    files["one line"] = os.path.join(folder, "one-line-1g.txt")
    write_repeated(files["one line"], b"y" * (16 * MIB), GIB)
    files["small"] = os.path.join(folder, "small-1m.txt")
    with open(files["text"], "rb") as f:
        head = f.read(MIB)
    with open(files["small"], "wb") as f:
        f.write(head)
    files["sparse"] = os.path.join(folder, "sparse-10g.bin")
    with open(files["sparse"], "wb") as f:
        f.truncate(10 * GIB)
    files["hundred"] = os.path.join(folder, "hundred.txt")
    with open(files["hundred"], "wb") as f:
        f.write(b"".join(b"line %d\n" % n for n in range(100)))
    # Enough spaces for every prompt of every workload (the 1 GiB text file
    # at 20 chunks a screenful has about a million).
    files["keys"] = os.path.join(folder, "keys")
    write_repeated(files["keys"], b" " * MIB, 64 * MIB)
    return files


def timed_pipe(first, keys):
    """Runs first | cat > /dev/null; gives the wall time."""
    with open(keys, "rb") if keys else open(os.devnull, "rb") as stdin:
        start = time.perf_counter()
        producer = subprocess.Popen(first, stdin=stdin, stdout=subprocess.PIPE)
        consumer = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=subprocess.DEVNULL)
        producer.stdout.close()
        producer.wait()
        consumer.wait()
        elapsed = time.perf_counter() - start
    if producer.returncode != 0:
        raise RuntimeError("%s ended with %d" % (first, producer.returncode))
    return elapsed


def compare(name, vorle, path, numlines, keys, runs):
    ours = [vorle, path] + ([str(numlines)] if numlines else [])
    theirs = ["cat", path]
    timed_pipe(ours, keys)
    timed_pipe(theirs, None)
    our_times, their_times = [], []
    for _ in range(runs):
        our_times.append(timed_pipe(ours, keys))
        their_times.append(timed_pipe(theirs, None))
    ours_median, theirs_median = statistics.median(our_times), statistics.median(their_times)
    print("%-34s vorle %7.3f s  cat %7.3f s  ratio %5.2f"
          % (name, ours_median, theirs_median, ours_median / theirs_median), flush=True)


def peak_memory(name, vorle, path, keys, folder):
    """GNU time measures: a process forked from this Python one would count
    the Python process's own memory as its peak."""
    report = os.path.join(folder, "time-report")

    def peak(command, keys_path):
        timed_pipe(["/usr/bin/time", "-f", "%M", "-o", report] + command, keys_path)
        with open(report) as f:
            return int(f.read().split()[-1])
    ours = peak([vorle, path, "32767"], keys)
    theirs = peak(["cat", path], None)
    print("%-34s peak memory vorle %6d KiB  cat %6d KiB  difference %+6d KiB"
          % (name, ours, theirs, ours - theirs), flush=True)


def time_to_first_prompt(vorle, path, runs):
    times = []
    for _ in range(runs):
        master, slave = os.openpty()
        start = time.perf_counter()
        child = subprocess.Popen([vorle, path], stdin=slave, stdout=slave, stderr=slave)
        seen = b""
        try:
            deadline = start + 60
            while PROMPT not in seen:
                if time.perf_counter() > deadline:
                    raise RuntimeError("no prompt within 60 s on " + path)
                if select.select([master], [], [], 1)[0]:
                    seen += os.read(master, 65536)
            times.append(time.perf_counter() - start)
        finally:
            child.kill()
            child.wait()
            os.close(master)
            os.close(slave)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vorle", nargs="?", default="build/vorle")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    vorle = os.path.abspath(args.vorle)
    folder = args.dir or tempfile.mkdtemp(prefix="vorle-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        print("making the data in %s ..." % folder, flush=True)
        files = make_data(folder)
        print("%d cores; median of %d runs each, alternating, after a warm-up" % (os.cpu_count(), args.runs))
        keys = files["keys"]
        compare("W1 1 GiB text, numlines 32767", vorle, files["text"], 32767, keys, args.runs)
        compare("W2 1 GiB text, default numlines", vorle, files["text"], None, keys, args.runs)
        compare("W3 1 GiB of 1 MiB lines", vorle, files["long lines"], 32767, keys, args.runs)
        compare("W4 256 MiB random bytes", vorle, files["random"], 32767, keys, args.runs)
        if os.access("/usr/bin/time", os.X_OK):
            peak_memory("memory, 1 MiB file", vorle, files["small"], keys, folder)
            peak_memory("memory, 1 GiB text", vorle, files["text"], keys, folder)
            peak_memory("memory, 1 GiB single line", vorle, files["one line"], keys, folder)
        else:
            print("peak memory: not measured, GNU time is missing (apt-get install time)")
        small = time_to_first_prompt(vorle, files["hundred"], args.runs)
        sparse = time_to_first_prompt(vorle, files["sparse"], args.runs)
        print("first prompt: 100-line file %.4f s, 10 GiB sparse file %.4f s, ratio %.2f"
              % (small, sparse, sparse / small))
    finally:
        if args.dir is None:
            shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
