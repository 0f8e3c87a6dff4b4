# SPDX-License-Identifier: MIT
"""Types keys into DOSBox's own window, run by xvfb-run for
emulators.run_batch_in_dosbox_window:
python3 dosbox_window.py TIME_LIMIT READY FILE -- DOSBOX_COMMAND... -- KEYS...

It starts DOSBox, waits for its window and for the program to be ready
for the keys, as READY says of FILE, a host file on DOSBox's drive:
"opened" once DOSBox holds it open (the program has started: keys typed
from then on wait in DOS's keyboard buffer, in their order), "read-on"
once DOSBox has read it past what its first read took (the program has
written the text of that much of it). Then it types the keys with xdotool
and waits for DOSBox's end. Exits with 0 when DOSBox ended, 1 when it did
not within TIME_LIMIT seconds of the keys, 2 when it was never ready.
Every wait has a time limit; DOSBox is ended in any case.
"""
import os
import subprocess
import sys
import time

LOOK_EVERY = 0.01


def read_positions(pid, path):
    """The offsets of DOSBox's descriptors open on path."""
    folder = "/proc/%d/fd" % pid
    positions = []
    try:
        for descriptor in os.listdir(folder):
            try:
                if os.path.realpath(os.path.join(folder, descriptor)) != path:
                    continue
                with open("/proc/%d/fdinfo/%s" % (pid, descriptor)) as f:
                    positions.append(int(next(line for line in f if line.startswith("pos:"))
                                         .split()[1]))
            except (OSError, StopIteration):
                continue
    except OSError:
        pass
    return positions


def wait_until(ready, deadline, child):
    while not ready():
        if child.poll() is not None or time.monotonic() > deadline:
            return False
        time.sleep(LOOK_EVERY)
    return True


def main():
    words = sys.argv[1:]
    time_limit, how, path = float(words[0]), words[1], os.path.realpath(words[2])
    split = words.index("--", 4)
    command, keys = words[4:split], words[split + 1:]
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + time_limit
        first = []

        def is_ready():
            positions = read_positions(child.pid, path)
            if how == "opened":
                return bool(positions)
            if not first:
                first.extend(p for p in positions if p > 0)
                return False
            return any(p > first[0] for p in positions)

        if not wait_until(is_ready, deadline, child):
            return 2
        # The window is there: the emulated machine runs in it.
        window = subprocess.run(["xdotool", "search", "--sync", "--class", "dosbox"],
                                capture_output=True, text=True, timeout=time_limit).stdout.split()
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], capture_output=True,
                       timeout=time_limit)
        for key in keys:
            subprocess.run(["xdotool", "key", key], capture_output=True, timeout=time_limit)
        try:
            child.wait(timeout=time_limit)
            return 0
        except subprocess.TimeoutExpired:
            return 1
    finally:
        child.kill()
        child.wait()


if __name__ == "__main__":
    sys.exit(main())
