# SPDX-License-Identifier: MIT
"""VORLE.COM with its keys typed on DOSBox's console:
python3 test_console_keys.py VORLE.COM

DOSBox runs in its own window on a virtual X display (xvfb-run) and the
keys are typed with xdotool, with standard output redirected to a file:
the prompts come in the 512-byte batches of a redirected standard output,
as the table expects, whatever standard input is, and the typed keys are
echoed neither into the file nor onto the screen, which SCREEN.COM (the
tests' own, screen_dump.S assembled with binutils) reads back from video
memory after the run. Without dosbox, xvfb-run, xdotool or binutils the
test is skipped, except in CI (VORLE_CI set). Every wait has a time limit.
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "table"))
import table  # noqa: E402
import testing  # noqa: E402
from emulators import assemble, run_batch_in_dosbox, run_batch_in_dosbox_window  # noqa: E402

PROGRAM = None
TIME_LIMIT = 120
SCREEN_COLUMNS = 80


def assemble_screen_dump(folder):
    """Makes SCREEN.COM in folder from screen_dump.S."""
    testing.need_tool("as")
    testing.need_tool("ld")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_dump.S")
    assemble(source, os.path.join(folder, "SCREEN.COM"), folder)


def screen_rows(dump):
    """The screen's rows of characters, from SCREEN.COM's cells."""
    characters = dump[0::2].decode("latin-1")
    return [characters[at:at + SCREEN_COLUMNS] for at in range(0, len(characters), SCREEN_COLUMNS)]


def screen_attributes(dump):
    """The screen's rows of attributes, from SCREEN.COM's cells."""
    attributes = list(dump[1::2])
    return [attributes[at:at + SCREEN_COLUMNS] for at in range(0, len(attributes), SCREEN_COLUMNS)]


def prepare_drive(drive, text):
    """VORLE.COM, INPUT.TXT holding text, and SCREEN.COM and COLOUR.COM on
    drive."""
    with open(os.path.join(drive, "VORLE.COM"), "wb") as f, open(PROGRAM, "rb") as program:
        f.write(program.read())
    with open(os.path.join(drive, "INPUT.TXT"), "wb") as f:
        f.write(text)
    assemble_screen_dump(drive)
    here = os.path.dirname(os.path.abspath(__file__))
    assemble(os.path.join(here, "colour_screen.S"), os.path.join(drive, "COLOUR.COM"), drive)


class ConsoleKeys(unittest.TestCase):
    def test_typed_keys_are_not_echoed_and_the_prompts_are_batched(self):
        dosbox = testing.need_tool("dosbox")
        display = testing.virtual_display()
        testing.need_tool("xdotool")
        chunks = table.numbered_lines(45)
        for name, typed, keys in [
            ("a dropped key, space and q", ["x", "space", "q"], b"x q"),
            ("Q at the first prompt", ["Q"], b"Q"),
        ]:
            with self.subTest(name), tempfile.TemporaryDirectory() as drive:
                prepare_drive(drive, b"".join(chunks))
                ended = run_batch_in_dosbox_window(
                    dosbox, drive, ["@ECHO OFF", "CLS", "VORLE.COM INPUT.TXT > OUT.TXT",
                                    "SCREEN.COM > SCREEN.DAT"], typed, ("opened", "INPUT.TXT"),
                    display, TIME_LIMIT)
                self.assertTrue(ended, "DOSBox did not end after the keys")
                with open(os.path.join(drive, "OUT.TXT"), "rb") as f:
                    self.assertEqual(f.read(), table.paged(chunks, 20, keys))
                with open(os.path.join(drive, "SCREEN.DAT"), "rb") as f:
                    shown = [row for row in screen_rows(f.read()) if row.strip()]
                self.assertEqual(shown, [], "something reached the screen: the keys echoed?")

    def test_ctrl_c_stops_the_text(self):
        # The key is typed once the program has written text, and the text
        # runs far longer: the screen that SCREEN.COM reads after the
        # program's end must not have reached the last line. (Ctrl-Break
        # stops DOSBox's machine itself, whatever program runs: it is tried
        # on the real DOS kernel.)
        dosbox = testing.need_tool("dosbox")
        display = testing.virtual_display()
        testing.need_tool("xdotool")
        last = 200000
        text = b"".join(table.numbered_lines(last))
        with tempfile.TemporaryDirectory() as drive:
            prepare_drive(drive, text)
            ended = run_batch_in_dosbox_window(
                dosbox, drive, ["@ECHO OFF", "VORLE.COM INPUT.TXT 32767",
                                "SCREEN.COM > SCREEN.DAT"], ["ctrl+c"], ("read-on", "INPUT.TXT"),
                display, TIME_LIMIT)
            self.assertTrue(ended, "DOSBox did not end")
            with open(os.path.join(drive, "SCREEN.DAT"), "rb") as f:
                shown = [row.rstrip() for row in screen_rows(f.read())]
        self.assertTrue(any(row.startswith("line ") for row in shown), shown)
        self.assertNotIn("line %d" % last, shown, "the text ran to its end")


class ConsoleCells(unittest.TestCase):
    """The screen after a run with its keys from a file: DOSBox alone, with
    no window to type into."""

    def test_the_prompt_is_reversed_in_its_cells_and_the_space_leaves_them_normal(self):
        # On DOSBox's console, with its own driver, and screenfuls of 9 lines
        # that leave the screen unscrolled: a space, then the end of the
        # keys, which leaves the second prompt as it stood at the key wait;
        # the first prompt's row holds line 9 after the space. On a
        # coloured screen (bright white on blue, as PROMPT $e[1;37;44m
        # leaves it) the swapped colours must not blink: bit 7 is the blink
        # bit.
        dosbox = testing.need_tool("dosbox")
        for name, screen_set_up, normal, reverse in [
            ("the default screen", "CLS", 0x07, 0x70),
            ("bright white on blue", "COLOUR.COM", 0x1F, 0x71),
        ]:
            with self.subTest(name), tempfile.TemporaryDirectory() as drive:
                prepare_drive(drive, b"".join(table.numbered_lines(25)))
                with open(os.path.join(drive, "KEYS.TXT"), "wb") as f:
                    f.write(b" ")
                ended = run_batch_in_dosbox(dosbox, drive, [
                    "@ECHO OFF", screen_set_up, "VORLE.COM INPUT.TXT 10 < KEYS.TXT",
                    "SCREEN.COM > SCREEN.DAT"], TIME_LIMIT)
                self.assertTrue(ended, "DOSBox did not end")
                with open(os.path.join(drive, "SCREEN.DAT"), "rb") as f:
                    dump = f.read()
                shown, attributes = screen_rows(dump), screen_attributes(dump)
                prompt_text = testing.PROMPT_TEXT.decode() + " "
                prompt = next(n for n, row in enumerate(shown) if row.startswith(prompt_text))
                self.assertEqual(shown[prompt - 1].rstrip(), "line 17")
                self.assertEqual(attributes[prompt][:len(prompt_text)],
                                 [reverse] * len(prompt_text))
                after = next(n for n, row in enumerate(shown) if row.rstrip() == "line 9")
                self.assertEqual(attributes[after][:47], [normal] * 47)

    def test_the_screen_shows_the_text_and_nothing_else(self):
        # A 0FFh byte is shown like any other (function 06h would read a
        # key for it); the erase line's carriage returns leave no glyph; a
        # character device that is not the console gets nothing on the
        # screen, where the prompt's cells would be left reversed. Every
        # cell ends in the screen's own attribute.
        dosbox = testing.need_tool("dosbox")
        for name, text, command, keys, rows in [
            ("a 0FFh byte", b"a\xffb\r\nend\r\n", "VORLE.COM INPUT.TXT", b"", ["a\xffb", "end"]),
            # Screenfuls of 4: a prompt after line 3, erased by the space.
            ("the erase line", b"".join(table.numbered_lines(6)), "VORLE.COM INPUT.TXT 5", b" ",
             ["line %d" % n for n in range(1, 7)]),
            ("standard output NUL", b"".join(table.numbered_lines(45)),
             "VORLE.COM INPUT.TXT > NUL", b" q", []),
        ]:
            with self.subTest(name), tempfile.TemporaryDirectory() as drive:
                prepare_drive(drive, text)
                with open(os.path.join(drive, "KEYS.TXT"), "wb") as f:
                    f.write(keys)
                ended = run_batch_in_dosbox(dosbox, drive, [
                    "@ECHO OFF", "CLS", command + " < KEYS.TXT", "SCREEN.COM > SCREEN.DAT"],
                    TIME_LIMIT)
                self.assertTrue(ended, "DOSBox did not end")
                with open(os.path.join(drive, "SCREEN.DAT"), "rb") as f:
                    dump = f.read()
                # Only blanks are stripped: a carriage return's glyph stays.
                shown = [row.rstrip(" ") for row in screen_rows(dump) if row.strip(" ")]
                self.assertEqual(shown, rows)
                self.assertEqual(set(sum(screen_attributes(dump), [])), {0x07},
                                 "a cell was left in another attribute")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(testing.built_program(sys.argv.pop(1), "Open Watcom or g++ for x86"))
    testing.run_suite()
