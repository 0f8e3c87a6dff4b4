# SPDX-License-Identifier: MIT
"""The pager on a terminal, through a pseudo-terminal:
python3 test_terminal.py VORLE

Every wait has a time limit, and every child is ended and reaped.
"""
import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import testing  # noqa: E402
from testing import PROMPT, ERASE  # noqa: E402

PROGRAM = None
# Only a failure waits this long: every wait ends as soon as what it waits
# for is there.
TIME_LIMIT = 60
# A pause inside a sequence: six times what a lone Escape may take, a third
# of what the rest of a sequence may.
LATE_REST_PAUSE = 0.3
FOREGROUND_JOB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "foreground_job.py")


def no_core_files():
    # The signals that dump core by default are sent on purpose here.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def with_changes(settings, iflag_off=0, lflag_off=0, erase=None):
    """A copy of termios settings with some flags off and another erase key,
    as a user's stty or a line editor would leave the terminal."""
    changed = [list(part) if isinstance(part, list) else part for part in settings]
    changed[0] &= ~iflag_off
    changed[3] &= ~lflag_off
    if erase is not None:
        changed[6][termios.VERASE] = erase
    return changed


def lines(first, last):
    # The terminal's output processing turns each line feed into CR LF.
    return b"".join(b"line %d\r\n" % n for n in range(first, last + 1))


class Session:
    """vorle on a pseudo-terminal of its own, as the terminal's foreground job."""

    def __init__(self, line_count, words=(), before_start=b"", background=False,
                 before_start_settings=None, ignore=(), orphaned=False, input_fifo=False,
                 output_file=False, input_name=None, text=None, output_pipe=False):
        """With input_fifo the input is a FIFO, held open by the test
        (self.writer), that holds the lines; with output_file standard
        output is the file self.output_path instead of the terminal, and
        with output_pipe a pipe that the test never reads; with input_name
        the program pages that file instead of the lines, and with text
        those bytes instead of them."""
        self.folder = tempfile.TemporaryDirectory()
        path = os.path.join(self.folder.name, "input.txt")
        if text is None:
            text = b"".join(b"line %d\n" % n for n in range(1, line_count + 1))
        self.writer = None
        if input_fifo:
            os.mkfifo(path)
            # Opened for reading too, so that the open does not wait; the
            # lines fit the FIFO.
            holder = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            self.writer = os.open(path, os.O_WRONLY)
            os.write(self.writer, text)
            self.fifo_holder = holder
        else:
            with open(path, "wb") as f:
                f.write(text)
        self.output_path = os.path.join(self.folder.name, "out")
        self.master, self.slave = os.openpty()
        self.settings_before = termios.tcgetattr(self.slave)
        if before_start_settings is not None:
            self.set_settings(before_start_settings(self.settings_before))
        if before_start:
            os.write(self.master, before_start)
        report_read, report_write = os.pipe()
        out = open(self.output_path, "wb") if output_file else None
        self.undrained = None
        if output_pipe:
            self.undrained, out = os.pipe()
        self.job = subprocess.Popen(
            [sys.executable, FOREGROUND_JOB] + (["--background"] if background else []) +
            (["--orphaned"] if orphaned else []) +
            [word for number in ignore for word in ("--ignore", str(int(number)))] +
            [str(report_write), PROGRAM, input_name or path] + list(words),
            stdin=self.slave, stdout=out if out is not None else self.slave,
            stderr=self.slave, pass_fds=(report_write,), preexec_fn=no_core_files)
        os.close(report_write)
        if output_pipe:
            os.close(out)
        elif out is not None:
            out.close()
        if input_fifo:
            os.close(self.fifo_holder)
        self.report = report_read
        self.report_lines = b""
        self.output = b""
        self.ended = None
        self.pid = int(self.next_report(b"started"))

    def next_report(self, kind, time_limit=TIME_LIMIT):
        """Waits for the job's next report line and gives its value."""
        deadline = time.monotonic() + time_limit
        while b"\n" not in self.report_lines:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.report], [], [], left)[0]:
                raise AssertionError("no %r report within %d s" % (kind, time_limit))
            data = os.read(self.report, 4096)
            if not data:
                raise AssertionError("the job ended without a %r report" % kind)
            self.report_lines += data
        line, self.report_lines = self.report_lines.split(b"\n", 1)
        got_kind, value = line.split(b" ")
        if got_kind != kind:
            raise AssertionError("report %r, expected %r" % (line, kind))
        return value

    def read_until(self, wanted, time_limit=TIME_LIMIT):
        deadline = time.monotonic() + time_limit
        while wanted not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%r did not appear; output so far ends %r" % (wanted, self.output[-200:]))
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:  # the terminal has no other end any more
                    time.sleep(0.01)
        return self.output

    def blocking_call(self):
        """The system call that the program is blocked in, with its first
        three arguments, as /proc gives them; None while it runs."""
        with open("/proc/%d/syscall" % self.pid) as f:
            fields = f.read().split()
        return None if fields[0] in ("running", "-1") else tuple(fields[:4])

    def reads_made(self):
        """How many reads the program has made, as /proc counts them."""
        with open("/proc/%d/io" % self.pid) as f:
            return int(next(line for line in f if line.startswith("syscr:")).split()[1])

    def count(self, wanted):
        return self.output.count(wanted)

    def type(self, keys):
        os.write(self.master, keys)

    def signal(self, number):
        os.kill(self.pid, number)

    def bring_to_foreground(self):
        os.kill(self.job.pid, signal.SIGUSR1)

    def continue_in_background(self):
        os.kill(self.job.pid, signal.SIGUSR2)

    def close_writer(self):
        if self.writer is not None:
            os.close(self.writer)
            self.writer = None

    def settings(self):
        return termios.tcgetattr(self.slave)

    def set_settings(self, settings):
        termios.tcsetattr(self.slave, termios.TCSANOW, settings)

    def wait(self):
        """Waits for the program's end and gives its status."""
        self.ended = int(self.next_report(b"ended"))
        self.job.wait(timeout=TIME_LIMIT)
        self.read_rest()
        return self.ended

    def hang_up(self):
        """Closes the terminal's other end, as closing its window does."""
        os.close(self.master)
        self.master = None

    def read_rest(self):
        while self.master is not None and select.select([self.master], [], [], 0)[0]:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                break
            if not data:
                break
            self.output += data

    def close(self):
        if self.job.poll() is None:
            if self.ended is None:
                os.kill(self.pid, signal.SIGKILL)
            self.job.kill()
        self.job.wait(timeout=TIME_LIMIT)
        self.close_writer()
        for descriptor in (self.report, self.master, self.slave, self.undrained):
            if descriptor is not None:
                os.close(descriptor)
        self.folder.cleanup()


class TerminalTest(unittest.TestCase):
    def session(self, *args, **kwargs):
        s = Session(*args, **kwargs)
        self.addCleanup(s.close)
        return s

    def at_prompt(self, s, wanted=PROMPT):
        """Waits until wanted is on the screen and the key wait has begun:
        keys typed before then would meet the terminal's own line mode."""
        s.read_until(wanted)
        self.wait_for_key_mode(s)

    def page_on_and_quit(self, s):
        """At the first prompt: a space shows the second screenful, q ends the
        run, and the terminal's settings are as they were."""
        s.type(b" ")
        self.at_prompt(s, lines(20, 39) + PROMPT)
        s.type(b"q")
        self.assertEqual(s.wait(), 0)
        self.assertEqual(s.settings(), s.settings_before)

    def forward_once_the_shell_has_its_settings_back(self, s, settings_while_stopped=None):
        """The job stopped by reading from the background, leaving the
        settings as settings_while_stopped (when given): the shell puts its
        own settings back and brings it forward; q ends the run, and the
        settings are the shell's."""
        self.assertEqual(int(s.next_report(b"stopped")), signal.SIGTTIN)
        if settings_while_stopped is not None:
            self.assertEqual(s.settings(), settings_while_stopped,
                             "the job took the settings from the background")
        s.set_settings(s.settings_before)
        s.bring_to_foreground()
        self.wait_for_key_mode(s)
        s.type(b"q")
        self.assertEqual(s.wait(), 0)
        self.assertEqual(s.settings(), s.settings_before)

    def key_wait_without_limit(self, s):
        """At a prompt in key mode: the blocking call of the key wait that
        has no time limit, which is the first call the program blocks in
        there. Linux's /proc tells it; elsewhere the calling case is
        skipped."""
        if not os.path.exists("/proc/%d/syscall" % s.pid):
            testing.skip_for_want("/proc/PID/syscall")
        deadline = time.monotonic() + TIME_LIMIT
        while (call := s.blocking_call()) is None:
            self.assertLess(time.monotonic(), deadline, "the key wait never blocked")
            time.sleep(0.001)
        return call

    def wait_until_taken(self, s, wait_without_limit, reads_before, count):
        """Waits until the program has read count more bytes and waits for
        a key without a time limit again: whatever time limit those bytes
        began has run out."""
        deadline = time.monotonic() + TIME_LIMIT
        while s.reads_made() < reads_before + count or s.blocking_call() != wait_without_limit:
            self.assertLess(time.monotonic(), deadline, "the keys were not taken")
            time.sleep(0.001)

    def wait_for_key_mode(self, s):
        deadline = time.monotonic() + TIME_LIMIT
        while s.settings()[3] & termios.ECHO:
            self.assertLess(time.monotonic(), deadline, "the key wait never began")
            time.sleep(0.01)

    def test_prompt_is_shown_before_the_wait(self):
        s = self.session(45)
        self.at_prompt(s)
        self.assertEqual(s.output, lines(1, 19) + PROMPT)
        self.assertIsNone(s.job.poll())

    def test_one_key_acts_without_enter_and_is_not_echoed(self):
        s = self.session(45)
        self.at_prompt(s)
        s.type(b" ")
        self.at_prompt(s, lines(20, 39) + PROMPT)
        self.assertEqual(s.output, lines(1, 19) + PROMPT + ERASE + lines(20, 39) + PROMPT)

    def test_other_keys_are_dropped(self):
        s = self.session(45)
        self.at_prompt(s)
        # Ctrl-C, Enter, x, Escape, an arrow key's sequence, Ctrl-Z, Ctrl-\ and Ctrl-S.
        for key in [b"\x03", b"\r", b"x", b"\x1b", b"\x1b[A", b"\x1a", b"\x1c", b"\x13"]:
            s.type(key)
        s.type(b" ")
        self.at_prompt(s, lines(20, 39) + PROMPT)
        self.assertEqual(s.output, lines(1, 19) + PROMPT + ERASE + lines(20, 39) + PROMPT)
        s.type(b"q")
        self.assertEqual(s.wait(), 0)

    def test_keys_typed_ahead_are_kept(self):
        s = self.session(100, before_start=b"   q")
        self.assertEqual(s.wait(), 0)
        self.assertEqual(s.count(PROMPT), 4)
        self.assertTrue(s.output.endswith(lines(60, 79) + PROMPT), s.output[-300:])
        self.assertNotIn(b"line 80\r", s.output)

    def test_q_leaves_the_prompt_and_the_settings(self):
        for key in [b"q", b"Q"]:
            with self.subTest(key=key):
                s = self.session(45)
                self.at_prompt(s)
                s.type(key)
                self.assertEqual(s.wait(), 0)
                self.assertEqual(s.output, lines(1, 19) + PROMPT)
                self.assertEqual(s.settings(), s.settings_before)

    def test_settings_are_restored_at_the_end_of_the_file(self):
        s = self.session(45)
        self.at_prompt(s)
        s.type(b" ")
        self.at_prompt(s, lines(20, 39) + PROMPT)
        s.type(b" ")
        self.assertEqual(s.wait(), 0)
        self.assertTrue(s.output.endswith(ERASE + lines(40, 45)))
        self.assertEqual(s.settings(), s.settings_before)

    def test_a_stop_at_the_prompt_restores_and_resumes(self):
        # Back from the stop, the prompt is shown again on the terminal,
        # where the shell's job messages have scrolled it away; a redirected
        # output's bytes stay as they are.
        for output_file, expected in [(False, lines(1, 19) + PROMPT + PROMPT),
                                      (True, b"".join(b"line %d\n" % n for n in range(1, 20))
                                       + PROMPT)]:
            with self.subTest(output_file=output_file):
                s = self.session(45, output_file=output_file)
                if output_file:
                    self.wait_for_key_mode(s)
                else:
                    self.at_prompt(s)
                s.signal(signal.SIGTSTP)
                self.assertEqual(int(s.next_report(b"stopped")), signal.SIGTSTP)
                self.assertEqual(s.settings(), s.settings_before)
                s.signal(signal.SIGCONT)
                self.wait_for_key_mode(s)
                # In line mode the q would wait for an Enter; in key mode it
                # ends the run.
                s.type(b"q")
                self.assertEqual(s.wait(), 0)
                if output_file:
                    with open(s.output_path, "rb") as f:
                        self.assertEqual(f.read(), expected)
                else:
                    self.assertEqual(s.output, expected)
                self.assertEqual(s.settings(), s.settings_before)

    def test_escape_sequences_are_dropped_whole(self):
        # Each is written in one write, as a terminal sends a key. Where the
        # key does nothing, the space that follows goes once the program has
        # taken the key's bytes and waits for the next key without a time
        # limit, so that a lone Escape has been dropped by its time limit,
        # not by the space. Where a key behind it acts, it is in the write.
        for name, sequence, acts in [
            ("F2", b"\x1bOQ", None),
            ("Shift-F2", b"\x1b[1;2Q", None),
            ("keypad 1 in application mode", b"\x1bOq", None),
            ("PgDn", b"\x1b[6~", None),
            ("Alt-q", b"\x1bq", None),
            ("Alt-Q", b"\x1bQ", None),
            ("Alt-space", b"\x1b ", None),
            ("a sequence with a space among its intermediates", b"\x1b[0 q", None),
            ("two keys in one write", b"\x1b[A\x1bOQ", None),
            ("a lone Escape", b"\x1b", None),
            ("a q behind a key", b"\x1bOQq", "quits"),
            ("Alt with keypad End in application mode", b"\x1b\x1bOq", None),
            ("Alt-Up", b"\x1b\x1b[A", None),
            ("a terminal's answer to a settings query", b'\x1bP1$r0"q\x1b\\', None),
            ("a window title report", b"\x1b]lquit\x1b\\", None),
            # 8-bit controls, raw and in UTF-8.
            ("F2 as 8-bit SS3", b"\x8fQ", None),
            ("keypad 1 as 8-bit SS3", b"\x8fq", None),
            ("Ctrl-F2 as 8-bit CSI", b"\x9b1;5Q", None),
            ("an answer as 8-bit DCS up to ST", b"\x90" b"1$r0 q\x9c", None),
            ("a title as 8-bit OSC up to BEL", b"\x9d" b"0;q\x07", None),
            ("F2 as SS3 in UTF-8", b"\xc2\x8fQ", None),
            ("a CSI in UTF-8 with an intermediate space", b"\xc2\x9b2 q", None),
            ("I with diaeresis, then q", b"\xc3\x8fq", "quits"),
            ("e with caron, then q", b"\xc4\x9bq", "quits"),
            # rxvt's Shift+Delete and Shift+Home end in $.
            ("Shift+Delete of rxvt, a space typed ahead behind it", b"\x1b[3$ ", "pages"),
            ("Shift+Home of rxvt, a q typed ahead behind it", b"\x1b[7$q", "quits"),
            # A click at column 100, row 49 in the UTF-8 mouse form.
            ("a UTF-8 mouse report", b"\x1b[M \xc2\x84Q", None),
        ]:
            with self.subTest(key=name):
                s = self.session(45)
                self.at_prompt(s)
                if acts == "quits":
                    s.type(sequence)
                    self.assertEqual(s.wait(), 0)
                    self.assertEqual(s.output, lines(1, 19) + PROMPT)
                    continue
                if acts == "pages":
                    s.type(sequence)
                else:
                    wait_without_limit = self.key_wait_without_limit(s)
                    reads_before = s.reads_made()
                    s.type(sequence)
                    self.wait_until_taken(s, wait_without_limit, reads_before, len(sequence))
                    # A key that paged or quit shows in the bytes at the end.
                    s.type(b" ")
                self.paged_once_then_quit(s)

    def paged_once_then_quit(self, s):
        """After the keys sent at the first prompt, the second screenful and
        its prompt are shown, and no more: q ends the run there, with the
        settings as they were."""
        self.at_prompt(s, lines(20, 39) + PROMPT)
        s.type(b"q")
        self.assertEqual(s.wait(), 0)
        self.assertEqual(s.output, lines(1, 19) + PROMPT + ERASE + lines(20, 39) + PROMPT)
        self.assertEqual(s.settings(), s.settings_before)

    def test_the_rest_of_a_sequence_may_come_late(self):
        # A terminal's answer, a mouse report or a key's sequence split by a
        # slow link: once the first part shows what it is, the rest is
        # taken as part of it after a pause far over a lone Escape's 50 ms.
        for name, first, rest in [
            ("a settings answer", b"\x1bP1$r2", b" q\x1b\\"),
            ("a mouse report", b"\x1b[M", b" qq"),
            ("a key's sequence", b"\x1b[1;5", b"Q"),
            ("an 8-bit CSI", b"\x9b", b"1Q"),
        ]:
            with self.subTest(name):
                s = self.session(45)
                self.at_prompt(s)
                reads_before = s.reads_made()
                s.type(first)
                deadline = time.monotonic() + TIME_LIMIT
                while s.reads_made() < reads_before + len(first):
                    self.assertLess(time.monotonic(), deadline, "the first part was not taken")
                    time.sleep(0.001)
                # The pause is what the case is about: longer than a lone
                # Escape may take, shorter than a sequence's rest may.
                time.sleep(LATE_REST_PAUSE)
                s.type(rest)
                s.type(b" ")
                self.paged_once_then_quit(s)

    def test_the_terminal_as_the_file_is_read_with_the_users_settings(self):
        # What is typed is the file: read with line editing and echo, and
        # ended by Ctrl-D, while the prompt takes single keys.
        for name in ["/dev/tty", "/dev/stdin"]:
            with self.subTest(name):
                s = self.session(0, words=["5"], input_name=name)
                s.type(b"one\ntwo\nthree\nfour\n")
                self.at_prompt(s, b"three\r\n" + PROMPT)
                s.type(b" ")
                s.read_until(ERASE + b"four\r\n")
                deadline = time.monotonic() + TIME_LIMIT
                while s.settings() != s.settings_before:
                    self.assertLess(time.monotonic(), deadline,
                                    "the file is read without the user's settings")
                    time.sleep(0.01)
                s.type(b"fiv\x7fve\n")
                s.read_until(b"five\r\n")
                s.type(b"\x04")
                self.assertEqual(s.wait(), 0)
                self.assertEqual(s.settings(), s.settings_before)
                # Typed text is echoed where the file is read, and comes out
                # once more as the file's text; the prompt's key is not.
                self.assertTrue(s.output.endswith(ERASE + b"four\r\nfiv\b \bve\r\nfive\r\n"),
                                s.output[-120:])

    def test_a_signal_that_ends_the_program_restores_the_settings(self):
        # Every kind of ending signal: those a user or a shell sends, those
        # that dump core, and the real-time ones known only at run time.
        numbers = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT,
                   signal.SIGPIPE, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGPROF,
                   signal.SIGVTALRM, signal.SIGIO, signal.SIGPWR, signal.SIGSYS, signal.SIGABRT,
                   signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP,
                   signal.SIGUSR1, signal.SIGALRM, signal.SIGRTMIN, signal.SIGRTMIN + 5,
                   signal.SIGRTMAX]
        for number in numbers:
            with self.subTest(signal=number):
                s = self.session(45)
                self.at_prompt(s)
                self.assertNotEqual(s.settings(), s.settings_before)
                s.signal(number)
                self.assertEqual(s.wait(), -number)
                self.assertEqual(s.settings(), s.settings_before)

    def test_a_terminal_that_hangs_up_at_the_prompt_is_a_failure(self):
        # With SIGHUP ignored (nohup, a shell's trap) the key read finds
        # the terminal gone: that is no end of the keys.
        s = self.session(45, ignore=[signal.SIGHUP])
        self.at_prompt(s)
        s.hang_up()
        self.assertEqual(s.wait(), 255)

    def test_a_terminal_that_is_not_the_controlling_one_is_in_the_foreground(self):
        # Standard input and output a terminal that the program's session
        # does not control (after setsid, or vorle F < /dev/pts/N from
        # another terminal): no job control applies, and the keys act.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "input.txt")
            with open(path, "wb") as f:
                f.write(b"".join(b"line %d\n" % n for n in range(1, 46)))
            child = subprocess.Popen([PROGRAM, path], stdin=slave, stdout=slave, stderr=slave,
                                     start_new_session=True)
            try:
                output = b""
                for wanted, key in [(lines(1, 19) + PROMPT, b" "),
                                    (ERASE + lines(20, 39) + PROMPT, b"q")]:
                    deadline = time.monotonic() + TIME_LIMIT
                    while not output.endswith(wanted) or termios.tcgetattr(slave)[3] & termios.ECHO:
                        left = deadline - time.monotonic()
                        self.assertGreater(left, 0, "no key wait after %r" % output[-60:])
                        if select.select([master], [], [], min(left, 0.01))[0]:
                            output += os.read(master, 65536)
                    os.write(master, key)
                self.assertEqual(child.wait(timeout=TIME_LIMIT), 0)
            finally:
                child.kill()
                child.wait()
        self.assertEqual(output, lines(1, 19) + PROMPT + ERASE + lines(20, 39) + PROMPT)
        self.assertEqual(termios.tcgetattr(slave), before)

    def test_an_ignored_signal_stays_ignored(self):
        for number in [signal.SIGTERM, signal.SIGUSR2]:
            with self.subTest(signal=number):
                s = self.session(45, ignore=[number])
                self.at_prompt(s)
                s.signal(number)
                self.page_on_and_quit(s)

    def test_settings_changed_while_stopped_are_kept(self):
        for stop in [signal.SIGTSTP, signal.SIGSTOP]:
            with self.subTest(signal=stop):
                s = self.session(45)
                self.at_prompt(s)
                s.signal(stop)
                self.assertEqual(int(s.next_report(b"stopped")), stop)
                # What stty would do meanwhile, from a shell in line mode.
                changed = with_changes(s.settings_before, iflag_off=termios.IXANY,
                                       lflag_off=termios.ECHOCTL, erase=b"\x08")
                s.set_settings(changed)
                s.signal(signal.SIGCONT)
                self.wait_for_key_mode(s)
                s.type(b"q")
                self.assertEqual(s.wait(), 0)
                self.assertEqual(s.settings(), changed)

    def test_a_background_start_takes_the_settings_once_brought_forward(self):
        # While the job runs in the background, a line editor holds the
        # terminal in its own raw mode; the shell puts its settings back
        # before it brings the job forward.
        s = self.session(45, background=True, before_start_settings=lambda settings: with_changes(
            settings, iflag_off=termios.ICRNL, lflag_off=termios.ICANON | termios.ECHO))
        s.read_until(PROMPT)
        self.forward_once_the_shell_has_its_settings_back(s)

    def test_a_job_that_can_never_come_forward_ends_with_255(self):
        for name, options in [
            ("SIGTTIN and SIGTTOU ignored", dict(background=True,
                                                 ignore=[signal.SIGTTIN, signal.SIGTTOU])),
            ("an orphaned group", dict(orphaned=True)),
        ]:
            with self.subTest(name):
                s = self.session(45, **options)
                s.read_until(PROMPT)
                self.assertEqual(s.wait(), 255)
                self.assertEqual(s.output, lines(1, 19) + PROMPT)
                self.assertEqual(s.settings(), s.settings_before)

    def wait_for_text_mode(self, s):
        """Waits until the terminal has the mode between prompts: no echo,
        and the signal keys on."""
        deadline = time.monotonic() + TIME_LIMIT
        while s.settings()[3] & (termios.ECHO | termios.ISIG) != termios.ISIG:
            self.assertLess(time.monotonic(), deadline, "the text's mode never began")
            time.sleep(0.01)

    def test_ctrl_c_typed_while_a_long_screenful_is_written_ends_the_program(self):
        # After the first prompt's space, a screenful of 16 MB that the
        # output cannot take at once: Ctrl-C typed meanwhile ends the
        # program by SIGINT, with the settings back. Where standard output
        # is a pipe, nothing but the text's own write leaves key mode.
        size = 32766
        text = b"x\n" * (size - 1) + (b"y" * 508 + b"\n") * size
        for where in ["the terminal", "a pipe"]:
            with self.subTest(output=where):
                s = self.session(0, words=[str(size + 1)], text=text,
                                 output_pipe=where == "a pipe")
                if where == "a pipe":
                    self.wait_for_key_mode(s)
                else:
                    self.at_prompt(s)
                s.type(b" ")
                self.wait_for_text_mode(s)
                s.type(b"\x03")
                self.assertEqual(s.wait(), -signal.SIGINT)
                self.assertEqual(s.settings(), s.settings_before)

    def test_keys_typed_while_the_text_is_written(self):
        # The input is a FIFO whose writer stalls after line 30, so the text
        # is under way for as long as the case takes: keys typed then are
        # not echoed and act at the next prompts, while Ctrl-C and Ctrl-Z
        # act at once, and the settings come back for the stop and at the
        # end.
        rest = b"".join(b"line %d\n" % n for n in range(31, 61))
        for name, typed in [("a space and q", b" q"), ("Ctrl-C", b"\x03"), ("Ctrl-Z", b"\x1a")]:
            with self.subTest(name):
                s = self.session(30, input_fifo=True)
                self.at_prompt(s)
                s.type(b" ")
                s.read_until(lines(20, 30))
                self.wait_for_text_mode(s)
                s.type(typed)
                if typed == b"\x03":
                    self.assertEqual(s.wait(), -signal.SIGINT)
                    self.assertEqual(s.output, lines(1, 19) + PROMPT + ERASE + lines(20, 30))
                    self.assertEqual(s.settings(), s.settings_before)
                    continue
                if typed == b"\x1a":
                    self.assertEqual(int(s.next_report(b"stopped")), signal.SIGTSTP)
                    self.assertEqual(s.settings(), s.settings_before)
                    s.signal(signal.SIGCONT)
                    self.wait_for_text_mode(s)
                os.write(s.writer, rest)
                s.close_writer()
                if typed == b"\x1a":
                    self.at_prompt(s, lines(20, 39) + PROMPT)
                    s.type(b" q")
                self.assertEqual(s.wait(), 0)
                self.assertEqual(s.output, lines(1, 19) + PROMPT + ERASE + lines(20, 39) + PROMPT +
                                 ERASE + lines(40, 59) + PROMPT)
                self.assertEqual(s.settings(), s.settings_before)

    def test_settings_taken_in_the_background_are_not_kept(self):
        # Stopped at the prompt, continued in the background while the
        # shell's line editor holds the terminal raw: the job stops again at
        # its key wait (SIGTTIN) without touching the editor's settings; the
        # shell puts its own back before fg.
        s = self.session(45)
        self.at_prompt(s)
        s.signal(signal.SIGTSTP)
        self.assertEqual(int(s.next_report(b"stopped")), signal.SIGTSTP)
        s.set_settings(with_changes(s.settings_before, iflag_off=termios.ICRNL,
                                    lflag_off=termios.ICANON | termios.ECHO))
        editor_settings = s.settings()
        s.continue_in_background()
        self.forward_once_the_shell_has_its_settings_back(s, editor_settings)

    def test_a_background_job_stops_at_the_prompt_until_brought_forward(self):
        # With SIGTTOU ignored the system would let the job change the
        # settings from the background, under the foreground program's feet.
        for ignore in [(), [signal.SIGTTOU]]:
            with self.subTest(ignore=ignore):
                s = self.session(45, background=True, ignore=ignore)
                s.read_until(PROMPT)
                # Reading keys from the background stops the job.
                self.assertEqual(int(s.next_report(b"stopped")), signal.SIGTTIN)
                self.assertEqual(s.settings(), s.settings_before)
                s.bring_to_foreground()
                self.wait_for_key_mode(s)
                self.page_on_and_quit(s)

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    testing.run_suite()
