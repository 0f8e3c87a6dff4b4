# SPDX-License-Identifier: MIT
"""The tests' bounded run of a launcher (testing.run_bounded): whether the
launcher ends or runs past its time limit, no process that it started is
left running:
python3 test_run_bounded.py
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import testing  # noqa: E402

# The launchers stand in for xvfb-run and wine: each starts a child that
# would run on, and writes its number; the second never ends itself.
LAUNCHERS = [
    ("a launcher that ends, its child running on", "sleep 600 & echo $! > child", False),
    ("a launcher that never ends", "sleep 600 & echo $! > child; sleep 600", True),
]
TIME_LIMIT = 60


def runs(pid):
    """Whether the process runs: it is there and no zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class RunBounded(unittest.TestCase):
    def test_nothing_the_launcher_started_is_left_running(self):
        for name, script, hangs in LAUNCHERS:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                started = time.monotonic()
                command = ["sh", "-c", script]
                if hangs:
                    with self.assertRaises(subprocess.TimeoutExpired):
                        testing.run_bounded(command, 1, cwd=folder)
                else:
                    self.assertEqual(testing.run_bounded(command, TIME_LIMIT, cwd=folder), 0)
                self.assertLess(time.monotonic() - started, TIME_LIMIT)
                with open(os.path.join(folder, "child")) as f:
                    child = int(f.read())
                self.assertFalse(runs(child), "the launcher's child runs on")


if __name__ == "__main__":
    testing.run_suite()
