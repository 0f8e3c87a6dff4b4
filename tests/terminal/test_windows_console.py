# SPDX-License-Identifier: MIT
"""vorle.exe on a console under wine, in a tmux pane:
python3 test_windows_console.py VORLE.EXE

wine's console shows the prompt's escape sequences as they are, not as
attributes, so this checks the text on the screen and the keys only. Every
wait has a time limit; the tmux server and wine's server are ended at the
end. Without wine or tmux the test is skipped, except in CI (VORLE_CI set).
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import testing  # noqa: E402
from emulators import wine_prefix  # noqa: E402

PROGRAM = None
TIME_LIMIT = 60
PROMPT_TEXT = testing.PROMPT_TEXT.decode()


class WindowsConsoleTest(unittest.TestCase):
    def setUp(self):
        for tool in ("wine", "tmux"):
            testing.need_tool(tool)
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.enterContext(wine_prefix())
        self.environment = dict(os.environ)
        # The server's socket in the test's own folder, removed with it.
        self.socket = os.path.join(self.folder.name, "tmux-socket")

    def tmux(self, *words):
        return subprocess.run(["tmux", "-S", self.socket] + list(words), env=self.environment,
                              capture_output=True, timeout=TIME_LIMIT, check=True).stdout.decode()

    def screen(self):
        return [line.rstrip() for line in self.tmux("capture-pane", "-p").splitlines() if line.strip()]

    def wait_for(self, check, what):
        deadline = time.monotonic() + TIME_LIMIT
        while True:
            screen = self.screen()
            if check(screen):
                return screen
            if time.monotonic() > deadline:
                self.fail("%s did not appear; the screen shows %r" % (what, screen[-5:]))
            time.sleep(0.1)

    def test_space_pages_other_and_extended_keys_are_dropped_and_q_ends(self):
        path = os.path.join(self.folder.name, "lines.txt")
        with open(path, "wb") as f:
            f.write(b"".join(b"line %d\r\n" % n for n in range(1, 46)))
        command = "wine '%s' '%s'; echo \"ended with $?\"; sleep %d" % (PROGRAM, path, TIME_LIMIT)
        self.tmux("new-session", "-d", "-x", "100", "-y", "50", command)
        self.addCleanup(subprocess.run, ["tmux", "-S", self.socket, "kill-server"],
                        timeout=TIME_LIMIT)

        def prompt_after(last_line):
            return lambda s: len(s) >= 2 and s[-2] == last_line and PROMPT_TEXT in s[-1]

        first = self.wait_for(prompt_after("line 19"), "the first prompt")
        self.assertEqual(first[:19], ["line %d" % n for n in range(1, 20)])

        # Not Ctrl-C: on a Unix terminal, wine's console lets the terminal
        # turn it into SIGINT, which ends wine, whatever the console mode.
        # PgDn's scan code is 0x51, the code of Q, and the console gives
        # Alt+Q as a plain q: extended keys must be dropped whole.
        for key in ("Enter", "x", "Escape", "PageDown", "M-q", "M-Q", "F2", "Down"):
            self.tmux("send-keys", key)
        # A dropped key changes nothing; give it time to do otherwise.
        time.sleep(1)
        self.assertEqual(self.screen(), first)

        self.tmux("send-keys", "Space")
        second = self.wait_for(prompt_after("line 39"), "the second prompt")
        self.assertNotIn("line 40", second)

        self.tmux("send-keys", "q")
        last = self.wait_for(lambda s: any("ended with" in line for line in s), "the end")
        self.assertTrue(last[-1].endswith("ended with 0"), last[-2:])
        self.assertIn(PROMPT_TEXT, last[-1])
        self.assertNotIn("line 40", last)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(testing.built_program(sys.argv.pop(1),
                                                    "mingw-w64 (x86_64-w64-mingw32-g++)"))
    testing.run_suite()
