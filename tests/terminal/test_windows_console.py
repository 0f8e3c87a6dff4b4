# SPDX-License-Identifier: MIT
"""vorle.exe on a console under wine:
python3 test_windows_console.py VORLE.EXE CONSOLE_PROBE.EXE

In a tmux pane, where wine's console hands the escape sequences to the
terminal, it checks the text on the screen and the keys. In wine's window
console under Xvfb, which takes the virtual-terminal mode and then shows
the sequences as text, console_probe.exe reads the console's cells and
attributes back: the prompt in reverse video by attributes, no sequence
drawn, the erase line in the normal attributes, and the console's modes
and attributes afterwards as they were. Every wait has a time limit; the
tmux server, Xvfb and wine's server are ended at the end. Without wine,
tmux or xvfb-run the test is skipped, except in CI (VORLE_CI set).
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
PROBE = None
# Under wine on a busy machine a program may take many seconds to start;
# the console probe has the same limit for each of its waits.
TIME_LIMIT = 120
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
        # Alt+Q as a plain q: extended keys must be dropped whole. The keys
        # are read in turn, so the screen at the end tells what each did: a
        # dropped key that paged would show line 40, one that quit would
        # end the run before line 20.
        for key in ("Enter", "x", "Escape", "PageDown", "M-q", "M-Q", "F2", "Down", "Space",
                    "q"):
            self.tmux("send-keys", key)
        last = self.wait_for(lambda s: any("ended with" in line for line in s), "the end")
        self.assertTrue(last[-1].endswith("ended with 0"), last[-2:])
        self.assertIn(PROMPT_TEXT, last[-1])
        self.assertEqual(last[-2], "line 39")
        self.assertIn("line 20", last)
        self.assertNotIn("line 40", last)


class WindowConsoleTest(unittest.TestCase):
    def probe(self, line_count, keys, words, line_width=0, text=None):
        """Runs vorle.exe WORDS in wine's window console under Xvfb, with a
        file of line_count lines, each padded to line_width bytes, or of
        text, and the keys typed at its prompts; gives the probe's report as
        a dict."""
        display = testing.virtual_display()
        testing.need_tool("wine")
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "lines.txt"), "wb") as f:
            f.write(text if text is not None else
                    b"".join((b"line %d" % n).ljust(line_width - 2, b".") + b"\r\n"
                             for n in range(1, line_count + 1)))
        # The probe starts the program by its Windows path; wine's drive Z:
        # is the root of the host.
        program = "Z:" + PROGRAM.replace("/", "\\")
        testing.run_bounded(display + ["wine", "wineconsole", PROBE, "report.txt", keys, program]
                            + words, TIME_LIMIT * 4, cwd=folder.name, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(folder.name, "report.txt"), encoding="utf-8") as f:
            text = f.read()
        report = dict(line.split(" ", 1) for line in text.splitlines())
        self.assertIn("after", report, "the probe's report:\n" + text)
        return report

    def test_the_prompt_is_in_reverse_video_where_the_console_shows_sequences(self):
        with wine_prefix(under=testing.virtual_display()):
            report = self.probe(45, " q", ["lines.txt"])
        normal = int(report["before"].split()[5], 16)
        reverse = (normal & 0x0F) << 4 | (normal & 0xF0) >> 4

        def cells(name, count):
            self.assertIn(name + "_attributes", report, "no %s row was seen" % name)
            return report[name][:count], [int(a, 16) for a in
                                          report[name + "_attributes"].split()][:count]

        shown = PROMPT_TEXT + " "
        chars, attributes = cells("prompt", len(shown) + 2)
        self.assertEqual(chars, shown + "  ", "the prompt's row, no sequence drawn")
        self.assertEqual(attributes[:len(shown)], [reverse] * len(shown))
        chars, attributes = cells("erased", 47)
        self.assertTrue(chars.startswith("line 20 "), chars)
        self.assertEqual(attributes, [normal] * 47, "the erase line's cells are plain again")
        self.assertTrue(report["second"].startswith(shown))
        self.assertEqual(report["exit"], "0")

    def test_an_escape_in_the_text_is_shown_before_the_prompt_and_at_the_end(self):
        # The chunk before the prompt ends with an Escape (a zero byte hides
        # its line end), and so does the file: each is text, and reaches the
        # console; the prompt behind the first is still in reverse video.
        text = (b"".join(b"line %d\r\n" % n for n in range(1, 19)) + b"line 19\x1b\0\r\n" +
                b"".join(b"line %d\r\n" % n for n in range(20, 30)) + b"end\x1b")
        with wine_prefix(under=testing.virtual_display()):
            report = self.probe(0, " ", ["lines.txt"], text=text)
        normal = int(report["before"].split()[5], 16)
        reverse = (normal & 0x0F) << 4 | (normal & 0xF0) >> 4
        shown = PROMPT_TEXT + " "
        # The probe shows a control character's cell as a dot.
        self.assertEqual(report["prompt"][:8 + len(shown)], "line 19." + shown)
        attributes = [int(a, 16) for a in report["prompt_attributes"].split()]
        self.assertEqual(attributes[8:8 + len(shown)], [reverse] * len(shown))
        self.assertTrue(report["cursor_row"].startswith("end. "), report["cursor_row"])
        self.assertEqual(report["exit"], "0")
        self.assertEqual(report["after"], report["before"])

    def test_the_console_modes_come_back_however_the_run_ends(self):
        with wine_prefix(under=testing.virtual_display()):
            for name, line_count, line_width, keys, words, status in [
                ("q", 45, 0, " q", ["lines.txt"], 0),
                ("the end of the file", 30, 0, " ", ["lines.txt"], 0),
                ("a file that cannot be opened", 0, 0, "", ["missing.txt"], 1),
                ("a name outside ASCII that cannot be opened", 0, 0, "", ["жж-файл.txt"], 1),
                # A Ctrl-C typed at the prompt is a key, and dropped: the
                # space after it shows the second screenful.
                ("Ctrl-C at the prompt, then space and q", 45, 0, "^C q", ["lines.txt"], 0),
                # A Ctrl-C event while the text is written ends the program at
                # once, well before its first prompt, which 32766 lines of 400
                # bytes put many seconds away; wine gives it the status 0
                # (Windows gives STATUS_CONTROL_C_EXIT).
                ("Ctrl-C while the text is written", 33000, 400, "break",
                 ["lines.txt", "32767"], None),
                # Typed as a key while the second screenful is written:
                # the first is chunks that show nothing (a zero byte hides
                # their line), so that its prompt comes at once.
                ("Ctrl-C typed while the text after a prompt is written", None, 400,
                 "typed-break", ["lines.txt", "32767"], None),
            ]:
                with self.subTest(name):
                    text = None
                    if line_count is None:
                        text = b"\0\r\n" * 32765 + b"".join(
                            (b"line %d" % n).ljust(line_width - 2, b".") + b"\r\n"
                            for n in range(1, 32767))
                    report = self.probe(line_count or 0, keys, words, line_width, text)
                    self.assertNotIn("no_end", report, "the program did not end")
                    if "^C" in keys:
                        self.assertTrue(report.get("second", "").startswith(PROMPT_TEXT),
                                        "Ctrl-C at the prompt ended the display")
                    if keys == "typed-break":
                        self.assertEqual(report["text_input"], report["before"].split()[1],
                                         "the text was written with the keys' input mode")
                    if status is None:
                        self.assertEqual(report["text_seen"], "1", "no text was shown")
                        self.assertEqual(report["prompt_shown"], "0", "the text ran to the prompt")
                    else:
                        self.assertEqual(report["exit"], str(status))
                    if status == 1:
                        # The message names the file as typed, in UTF-8 taken
                        # for the message and put back.
                        self.assertEqual(report.get("message"), "Can't open file: " + words[0])
                    self.assertEqual(report["after"], report["before"],
                                     "the console's modes, attributes and code page came back")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(testing.built_program(sys.argv.pop(1),
                                                    "mingw-w64 (x86_64-w64-mingw32-g++)"))
    PROBE = os.path.abspath(sys.argv.pop(1))
    testing.run_suite()
