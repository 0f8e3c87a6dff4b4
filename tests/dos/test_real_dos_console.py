# SPDX-License-Identifier: MIT
"""VORLE.COM on the console of a real DOS kernel (the FreeDOS kernel in
qemu, with no ANSI driver), with keys typed through qemu's monitor and the
screen read back from video memory:
python3 test_real_dos_console.py VORLE.COM

Without the kernel the test is skipped and says why (see
support/real_dos.py); with it, a missing qemu, mtools or binutils is an
error in CI (VORLE_CI set). Every wait has a time limit.
"""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import real_dos  # noqa: E402
import testing  # noqa: E402
from emulators import assemble  # noqa: E402

PROGRAM = None
HERE = os.path.dirname(os.path.abspath(__file__))
TIME_LIMIT = 60
COLUMNS = 80
NORMAL = 0x07
REVERSED = 0x70
PROMPT_TEXT = testing.PROMPT_TEXT.decode() + " "
# The termination type that function 4Dh gives after Ctrl-C or Ctrl-Break.
ENDED_BY_BREAK = "01"


def rows(screen):
    """The screen's rows, each a list of (character, attribute) cells."""
    cells = [(chr(screen[at]), screen[at + 1]) for at in range(0, len(screen), 2)]
    return [cells[at:at + COLUMNS] for at in range(0, len(cells), COLUMNS)]


def text_of(row):
    return "".join(character for character, _ in row)


class RealDosConsole(unittest.TestCase):
    def setUp(self):
        self.kernel, why = real_dos.find_kernel()
        if self.kernel is None:
            raise unittest.SkipTest(why)
        for tool in ("qemu-system-i386", "mkfs.fat", "mcopy", "as", "ld"):
            testing.need_tool(tool)
        self.top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.top)
        self.machine = None

    def boot(self, files, tail, output="", settings=(), bad_cluster=None):
        """Boots a machine that runs VORLE.COM with the tail on the console,
        or with standard output the file named by output, with files (DOS
        names and bytes) beside it and settings in CONFIG.SYS; bad_cluster
        (a number) of the first file is marked bad. A machine booted before
        in the case is stopped and its files removed."""
        if self.machine is not None:
            self.machine.stop()
            shutil.rmtree(self.top)
            os.mkdir(self.top)
        work = os.path.join(self.top, "work")
        tree = os.path.join(self.top, "tree")
        os.makedirs(work)
        os.makedirs(tree)
        shutil.copy(PROGRAM, os.path.join(tree, "VORLE.COM"))
        for name, data in files.items():
            with open(os.path.join(tree, name), "wb") as f:
                f.write(data)
        with open(os.path.join(tree, "CASES.DAT"), "wb") as f:
            f.write(real_dos.case_list([("\\", "", output, " " + tail)], stay=True))
        image = os.path.join(work, "drive.img")
        real_dos.make_image(image, self.kernel, tree, work, settings)
        if bad_cluster is not None:
            real_dos.mark_bad_cluster(image, next(iter(files)), bad_cluster)
        self.work = work
        self.machine = real_dos.Machine(image, work, monitor=True)
        self.addCleanup(self.machine.stop)

    def drive_file(self, name):
        """The bytes of the file name on the machine's drive, once the
        machine has stopped."""
        self.machine.stop()
        folder = os.path.join(self.top, "drive")
        os.mkdir(folder)
        real_dos.get_files(os.path.join(self.work, "drive.img"), folder)
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def wait_for_screen(self, holds, what):
        """The screen's rows once holds(rows) is true; fails after the time
        limit."""
        until = time.monotonic() + TIME_LIMIT
        while time.monotonic() < until:
            shown = rows(self.machine.screen(self.work))
            if holds(shown):
                return shown
            time.sleep(0.2)
        self.fail("no %s on the screen within %d s" % (what, TIME_LIMIT))

    def wait_for_report(self):
        """The fields of the shell's line on the case."""
        until = time.monotonic() + TIME_LIMIT
        while time.monotonic() < until:
            lines = self.machine.lines()
            if lines:
                return lines[0].split()
            time.sleep(0.1)
        self.fail("VORLE.COM did not end within %d s" % TIME_LIMIT)

    def wait_for_end(self):
        """The termination type and the exit code that the shell reported."""
        return self.wait_for_report()[1:3]

    def prompt_row(self, shown):
        return next((n for n, row in enumerate(shown) if text_of(row).startswith(PROMPT_TEXT)),
                    None)

    def test_the_prompt_is_reversed_in_its_cells_and_the_space_leaves_them_normal(self):
        lines = b"".join(b"line %d\r\n" % n for n in range(1, 31))
        self.boot({"INPUT.TXT": lines}, "INPUT.TXT")
        shown = self.wait_for_screen(lambda shown: self.prompt_row(shown) is not None,
                                     "prompt")
        at = self.prompt_row(shown)
        prompt = shown[at]
        self.assertEqual([attribute for _, attribute in prompt[:len(PROMPT_TEXT)]],
                         [REVERSED] * len(PROMPT_TEXT))
        self.assertEqual(text_of(prompt[len(PROMPT_TEXT):]).strip(), "", "codes drawn?")
        self.assertEqual(text_of(shown[at - 1]).rstrip(), "line 19")
        self.assertFalse(any("\x1b" in text_of(row) or "[7m" in text_of(row) for row in shown))
        self.machine.monitor("sendkey spc")
        self.assertEqual(self.wait_for_end(), ["00", "00"])
        shown = rows(self.machine.screen(self.work))
        after = next(row for row in shown if text_of(row).rstrip() == "line 20")
        self.assertEqual([attribute for _, attribute in after], [NORMAL] * COLUMNS)
        self.assertFalse(any("[m" in text_of(row) or "---MORE" in text_of(row) for row in shown))

    def test_a_tab_on_the_console_goes_to_the_next_multiple_of_eight(self):
        self.boot({"TABS.TXT": b"ab\tcd\r\n"}, "TABS.TXT")
        self.assertEqual(self.wait_for_end(), ["00", "00"])
        shown = [text_of(row).rstrip() for row in rows(self.machine.screen(self.work))]
        self.assertIn("ab      cd", shown)

    def test_a_name_that_begins_with_an_escape_is_named_in_the_message(self):
        # The only other message on the console that may begin with an
        # escape, which the prompt's does.
        self.boot({}, "\x1bx")
        self.assertEqual(self.wait_for_end(), ["00", "01"])
        shown = [text_of(row).rstrip() for row in rows(self.machine.screen(self.work))]
        self.assertTrue(any(row.startswith("Can't open file: ") for row in shown), shown)

    def test_ctrl_c_and_ctrl_break_stop_the_text(self):
        # More text than the console shows in the time limit: the last
        # line must not be reached.
        last = 40000
        text = b"".join(b"line %d\r\n" % n for n in range(1, last + 1))
        for name, key in [("Ctrl-C", "ctrl-c"), ("Ctrl-Break", "ctrl-pause")]:
            with self.subTest(name):
                self.boot({"LONG.TXT": text}, "LONG.TXT 32767")
                self.wait_for_screen(lambda shown: any(text_of(row).startswith("line 3")
                                                       for row in shown), "text")
                self.machine.monitor("sendkey " + key)
                self.assertEqual(self.wait_for_end(), [ENDED_BY_BREAK, "00"])
                shown = [text_of(row).rstrip() for row in rows(self.machine.screen(self.work))]
                self.assertNotIn("line %d" % last, shown)


    def test_ctrl_c_stops_the_text_going_to_a_file(self):
        # Function 40h makes no break check of its own, and with BREAK=OFF
        # (MS-DOS's default; the FreeDOS kernel's is ON, which checks in
        # every call) neither does DOS: the program's check before each span
        # must see the key. It is typed once the disk holds line 1000 twice,
        # in the file and in what the program wrote.
        last = 40000
        text = b"".join(b"line %d\r\n" % n for n in range(1, last + 1))
        self.boot({"LONG.TXT": text}, "LONG.TXT 32767", output="OUT.TXT", settings=["BREAK=OFF"])
        image = os.path.join(self.work, "drive.img")
        until = time.monotonic() + TIME_LIMIT
        while True:
            with open(image, "rb") as f:
                if f.read().count(b"\r\nline 1000\r\n") >= 2:
                    break
            self.assertLess(time.monotonic(), until, "no text reached the disk")
            time.sleep(0.05)
        self.machine.monitor("sendkey ctrl-c")
        self.assertEqual(self.wait_for_end(), [ENDED_BY_BREAK, "00"])
        written = self.drive_file("OUT.TXT")
        self.assertTrue(text.startswith(written), "the text written is the file's")
        self.assertLess(len(written), len(text) // 2, "the text ran on")

    def test_a_printer_or_serial_port_gets_the_file_unchanged(self):
        # Display output, or a write in the device's cooked mode, would
        # expand the Tabs and drop or stop at the Ctrl-Z; every byte value
        # but 0 (which ends a chunk's text everywhere) goes through, and the
        # device's mode is back to cooked (bit 5 of its information clear)
        # when the program ends.
        text = b"".join(b"line %d\t|\x1a|\r\n" % n for n in range(1, 41)) + bytes(range(1, 256))
        for device, port in [("PRN", "LPT1"), ("COM2", "COM2")]:
            with self.subTest(device):
                self.boot({"P.TXT": text}, "P.TXT 32767", output=device)
                report = self.wait_for_report()
                self.assertEqual(report[1:3], ["00", "00"])
                information = int(report[4], 16)
                self.assertEqual(information & 0xA0, 0x80, "the device's mode: %04X" % information)
                self.assertEqual(self.machine.port_bytes(port), text)

    def test_ctrl_c_leaves_the_printer_in_its_own_mode(self):
        # With BREAK=OFF (MS-DOS's default) DOS takes the key only at the
        # program's break check between two writes, where the device's mode
        # must be its own, not raw. (With BREAK=ON DOS checks at every call,
        # the writes and the mode's own switches among them, and ends the
        # program there, as it ends any: its mode is then not put back.)
        last = 40000
        text = b"".join(b"line %d\r\n" % n for n in range(1, last + 1))
        self.boot({"LONG.TXT": text}, "LONG.TXT 32767", output="PRN", settings=["BREAK=OFF"])
        until = time.monotonic() + TIME_LIMIT
        while b"\r\nline 1000\r\n" not in self.machine.port_bytes("LPT1"):
            self.assertLess(time.monotonic(), until, "no text reached the printer")
            time.sleep(0.05)
        self.machine.monitor("sendkey ctrl-c")
        report = self.wait_for_report()
        self.assertEqual(report[1:3], [ENDED_BY_BREAK, "00"])
        self.assertEqual(int(report[4], 16) & 0xA0, 0x80, "the device's mode: " + report[4])
        printed = self.machine.port_bytes("LPT1")
        self.assertTrue(text.startswith(printed), "the text printed is the file's")
        self.assertLess(len(printed), len(text) // 2, "the text ran on")

    def test_a_failed_read_of_the_file_is_a_failure(self):
        # The FAT's entry for the file's third cluster marks it bad, which
        # breaks the file's chain behind it: function 3Fh sets the carry flag
        # for the read of the fourth cluster's first block. The display ends
        # there with status 255, not as at the end of the file, and the
        # chunk that the failed read would have ended is not written.
        text = b"".join(b"line %d\r\n" % n for n in range(1, 3001))
        self.boot({"LONG.TXT": text}, "LONG.TXT 32767", output="OUT.TXT", bad_cluster=2)
        self.assertEqual(self.wait_for_end(), ["00", "FF"])
        cluster = 2 * 512  # the image's clusters are two sectors
        written = self.drive_file("OUT.TXT")
        self.assertEqual(written, text[:text.rindex(b"\n", 0, 3 * cluster) + 1])

    def test_a_file_appended_to_is_refused_on_the_dr_dos_layout(self):
        # LAYOUT.COM (dr_dos_layout.S) gives the system file table entries
        # in the layout of the DR-DOS lineage, where the root directory's
        # first cluster, 0, stands where MS-DOS keeps a sector: the two
        # handles on G.TXT must still be taken for one file.
        text = b"".join(b"line %d\r\n" % n for n in range(1, 31))
        layout = os.path.join(self.top, "LAYOUT.COM")
        assemble(os.path.join(HERE, "dr_dos_layout.S"), layout, self.top)
        with open(layout, "rb") as f:
            program = f.read()
        self.boot({"G.TXT": text, "LAYOUT.COM": program}, "G.TXT", output="+G.TXT",
                  settings=["INSTALL=\\LAYOUT.COM"])
        self.assertEqual(self.wait_for_end(), ["00", "01"])
        self.assertEqual(self.drive_file("G.TXT"), text, "the file was paged into itself")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(testing.built_program(sys.argv.pop(1), "Open Watcom or g++ for x86"))
    testing.run_suite()
