# SPDX-License-Identifier: MIT
"""The throughput and memory benchmark:
python3 bench/bench.py [VORLE] [--runs N] [--dir DIR] [--baseline OTHER_VORLE]

Makes its own data with a fixed seed (about 3.3 GB in DIR, by default a
folder under /tmp that is removed at the end). Each workload is measured
into a pipe, into a regular file and into /dev/null: after a warm-up, vorle
and the reference run in turn, and each pair gives a ratio of their wall
times; the benchmark prints the min, median and max of those ratios. The
reference for a file is cat:

    pipe:          cat FILE | cat > /dev/null
                   vorle FILE NUMLINES < KEYS | cat > /dev/null
    regular file:  cat FILE > OUT        vorle FILE NUMLINES < KEYS > OUT
    /dev/null:     cat FILE > /dev/null  vorle FILE NUMLINES < KEYS > /dev/null

with KEYS a regular file of spaces, enough for every prompt; one more row
takes W2's keys from a pipe (cat KEYS | vorle ...). With --baseline, another
build runs in turn with the two in every pair's round, and its ratios and
the ratio of the two builds' times are printed too. Peak resident
memory comes from GNU time. The time to the first prompt is taken on a
pseudo-terminal, on a real file whose pages were dropped from the cache
first, and on a sparse 10 GiB file.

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


OUTPUTS = ["pipe", "regular file", "/dev/null"]


def timed(command, keys, output, out_path, keys_from_pipe=False):
    """Runs command with its standard output to output; gives the wall time.
    The keys come from the file keys, or through a pipe from cat."""
    with open(keys, "rb") if keys else open(os.devnull, "rb") as stdin:
        feeder = None
        if keys_from_pipe:
            feeder = subprocess.Popen(["cat"], stdin=stdin, stdout=subprocess.PIPE)
            stdin = feeder.stdout
        if output == "pipe":
            start = time.perf_counter()
            producer = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
            consumer = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=subprocess.DEVNULL)
            producer.stdout.close()
            producer.wait()
            consumer.wait()
        else:
            with open(out_path if output == "regular file" else os.devnull, "wb") as out:
                start = time.perf_counter()
                producer = subprocess.Popen(command, stdin=stdin, stdout=out)
                producer.wait()
        elapsed = time.perf_counter() - start
        if feeder is not None:
            feeder.stdout.close()
            feeder.kill()
            feeder.wait()
    if producer.returncode != 0:
        raise RuntimeError("%s ended with %d" % (command, producer.returncode))
    return elapsed


def rounds(builds, path, numlines, keys, output, runs, folder, keys_from_pipe):
    """Each build's times and cat's, in rounds that run them in turn after a
    warm-up: a list of runs lists, cat's time last in each."""
    words = [path] + ([str(numlines)] if numlines else [])
    commands = [[build] + words for build in builds] + [["cat", path]]
    out_path = os.path.join(folder, "out")
    taken = []
    for run in range(runs + 1):
        # Whatever runs first in a round runs behind the last round's
        # writes (into a file, their writeback): the order turns each round.
        order = [(n + run) % len(commands) for n in range(len(commands))]
        times = [0.0] * len(commands)
        for n in order:
            command = commands[n]
            times[n] = timed(command, keys if command[0] != "cat" else None, output, out_path,
                             keys_from_pipe and command[0] != "cat")
        if run > 0:
            taken.append(times)
    if os.path.exists(out_path):
        os.remove(out_path)
    return taken


def spread(values):
    values = sorted(values)
    return "min %5.2f median %5.2f max %5.2f" % (values[0], statistics.median(values), values[-1])


def compare(name, builds, path, numlines, keys, runs, folder, keys_from_pipe=False):
    """Prints each output's ratios; gives the median ratios to cat, by output."""
    medians = {}
    for output in OUTPUTS:
        taken = rounds(builds, path, numlines, keys, output, runs, folder, keys_from_pipe)
        line = "%-32s %-12s ratio %s   vorle %6.3f s  cat %6.3f s" % (
            name, output, spread(t[0] / t[-1] for t in taken),
            statistics.median(t[0] for t in taken), statistics.median(t[-1] for t in taken))
        if len(builds) > 1:
            line += "   baseline ratio %s, vorle/baseline %s" % (
                spread(t[1] / t[-1] for t in taken), spread(t[0] / t[1] for t in taken))
        print(line, flush=True)
        medians[output] = statistics.median(t[0] / t[-1] for t in taken)
    return medians


def print_summary(rows):
    """The medians of the ratios to cat as a Markdown table, a row a
    workload and a column an output."""
    print()
    print("| vorle / cat | " + " | ".join(OUTPUTS) + " |")
    print("|---|" + "---|" * len(OUTPUTS))
    for name, medians in rows:
        print("| %s | %s |" % (name, " | ".join("%.2f" % medians[output] for output in OUTPUTS)))


def bytes_written(vorle, path, numlines, keys):
    """What vorle and cat write for the file: vorle writes fewer where zero
    bytes hide the rest of their chunk."""
    def count(command, stdin_path):
        with open(stdin_path or os.devnull, "rb") as stdin:
            child = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
            total = 0
            while True:
                data = child.stdout.read(1 << 20)
                if not data:
                    break
                total += len(data)
            child.wait()
        return total
    return count([vorle, path, str(numlines)], keys), count(["cat", path], None)


def peak_memory(name, vorle, path, keys, folder):
    """GNU time measures: a process forked from this Python one would count
    the Python process's own memory as its peak."""
    report = os.path.join(folder, "time-report")

    def peak(command, keys_path):
        timed(["/usr/bin/time", "-f", "%M", "-o", report] + command, keys_path, "pipe", None)
        with open(report) as f:
            return int(f.read().split()[-1])
    ours = peak([vorle, path, "32767"], keys)
    theirs = peak(["cat", path], None)
    print("%-34s peak memory vorle %6d KiB  cat %6d KiB  difference %+6d KiB"
          % (name, ours, theirs, ours - theirs), flush=True)


def drop_from_cache(path):
    """Asks the kernel to forget the file's cached pages, so that the next
    read comes from the disk."""
    with open(path, "rb") as f:
        os.posix_fadvise(f.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)


def time_to_first_prompt(vorle, path, runs, cold=False):
    times = []
    for _ in range(runs):
        if cold:
            drop_from_cache(path)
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
    parser.add_argument("--baseline", default=None,
                        help="another build of vorle, run in turn with this one")
    args = parser.parse_args()
    vorle = os.path.abspath(args.vorle)
    builds = [vorle] + ([os.path.abspath(args.baseline)] if args.baseline else [])
    folder = args.dir or tempfile.mkdtemp(prefix="vorle-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        print("making the data in %s ..." % folder, flush=True)
        files = make_data(folder)
        print("%d cores; %d paired runs each, after a warm-up" % (os.cpu_count(), args.runs))
        keys = files["keys"]
        rows = [
            ("W1", compare("W1 1 GiB text, numlines 32767", builds, files["text"], 32767, keys,
                           args.runs, folder)),
            ("W2", compare("W2 1 GiB text, default numlines", builds, files["text"], None, keys,
                           args.runs, folder)),
            ("W2, keys from a pipe", compare("W2 with the keys from a pipe", builds, files["text"],
                                             None, keys, args.runs, folder, keys_from_pipe=True)),
            ("W3", compare("W3 1 GiB of 1 MiB lines", builds, files["long lines"], 32767, keys,
                           args.runs, folder)),
            ("W4", compare("W4 256 MiB random bytes", builds, files["random"], 32767, keys,
                           args.runs, folder)),
        ]
        ours, theirs = bytes_written(vorle, files["random"], 32767, keys)
        print("W4 bytes written: vorle %d, cat %d (zero bytes hide the rest of their chunk)"
              % (ours, theirs))
        if os.access("/usr/bin/time", os.X_OK):
            peak_memory("memory, 1 MiB file", vorle, files["small"], keys, folder)
            peak_memory("memory, 1 GiB text", vorle, files["text"], keys, folder)
            peak_memory("memory, 1 GiB single line", vorle, files["one line"], keys, folder)
        else:
            print("peak memory: not measured, GNU time is missing (apt-get install time)")
        small = time_to_first_prompt(vorle, files["hundred"], args.runs)
        sparse = time_to_first_prompt(vorle, files["sparse"], args.runs)
        cold = time_to_first_prompt(vorle, files["text"], args.runs, cold=True)
        print("first prompt: 100-line file %.4f s, 10 GiB sparse file %.4f s, "
              "1 GiB text file out of the cache %.4f s" % (small, sparse, cold))
        print_summary(rows)
    finally:
        if args.dir is None:
            shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
