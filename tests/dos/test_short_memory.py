# SPDX-License-Identifier: MIT
"""VORLE.COM in a memory block of every size from the smallest that DOS
loads it into up past 8 KiB, and in blocks of 32 KiB, 64 KiB and more, as a
launcher that keeps memory leaves it: run by the tests' loader
(short_memory.S), which checks afterwards that the memory past the block is
as it was. Below some size the program must end with 255 and its message,
from that size on page the file; the memory past the block is never
written. In DOSBox (DosboxMemory) and on a real DOS kernel
(RealDosMemory):

python3 test_short_memory.py VORLE.COM [DosboxMemory|RealDosMemory]
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "table"))
import real_dos  # noqa: E402
import run_dos  # noqa: E402
import run_real_dos  # noqa: E402
import table  # noqa: E402
import testing  # noqa: E402

NO_ROOM = b"Not enough memory\r\n"
# VORLE.COM, its data and its stack fit in 8 KiB.
MOST_NEEDED = 0x200
# The loader's own statuses.
LOADER_FAULTS = {3: "the loader could not lay out the memory", 4: "memory past the block changed",
                 6: "the program did not end normally"}
EXEC_FAILED = 5
PARAGRAPH = 16
PSP_SIZE = 0x100


def memory_cases(program):
    """A case per block size: from the smallest block that holds the image
    and its PSP, every size up to MOST_NEEDED, then larger blocks."""
    lines = table.numbered_lines(30)
    keys = b" " * 20
    tail = b" input.txt 5"
    smallest = (PSP_SIZE + os.path.getsize(program) + PARAGRAPH - 1) // PARAGRAPH
    sizes = list(range(smallest, MOST_NEEDED + 1)) + [0x800, 0xFFF, 0x1000, 0x2000]
    return [run_dos.launched_case("%04X paragraphs" % size, bytes([len(tail)]) + tail + b"\r",
                                  table.paged(lines, 4, keys), 0, b"".join(lines), keys,
                                  paragraphs=size) for size in sizes]


class Memory:
    """The checks on the results, which each platform's class gives by
    results(cases): per case its output (None where it wrote none) and
    status (None where it did not end)."""

    def test_short_blocks_end_with_255_and_longer_ones_page(self):
        cases = memory_cases(self.program)
        results = self.results(cases)
        statuses = [status for output, status in results]
        # DOS may refuse to load the program into the smallest blocks (DOSBox
        # does, below the image and a stack of its own choice): then none of
        # it runs. From the first block that DOS loads it into, it ends
        # with 255 and its message, then pages from the block it needs on.
        loaded = next((n for n, status in enumerate(statuses) if status != EXEC_FAILED),
                      len(cases))
        need = next((n for n, status in enumerate(statuses) if status == 0), len(cases))
        self.assertLess(need, len(cases), "no block was large enough")
        self.assertLess(loaded, need, "a block too small for the data and stack was used")
        for number, (case, result) in enumerate(zip(cases, results)):
            with self.subTest(case["name"]):
                output, status = result
                self.assertIsNotNone(status, "no end")
                self.assertNotIn(status, LOADER_FAULTS, LOADER_FAULTS.get(status))
                if number < loaded:
                    continue
                if number < need:
                    self.assertEqual((output, status), (NO_ROOM, 255))
                else:
                    self.assertEqual((output, status), (case["expected"], 0))


class DosboxMemory(Memory, unittest.TestCase):
    def results(self, cases):
        dosbox = testing.need_tool("dosbox")
        with tempfile.TemporaryDirectory() as top:
            drive = os.path.join(top, "c")
            os.mkdir(drive)
            hung = run_dos.run_in_dosbox(dosbox, self.program, cases, drive, None)
            got = []
            for number in range(len(cases)):
                output, label = run_dos.result_of(drive, number)
                # A label that is no one status ("7 to 254") stays as it is.
                status = None if number in hung or label is None else \
                    int(label) if label.isdigit() else label
                got.append((output, status))
            return got


class RealDosMemory(Memory, unittest.TestCase):
    def results(self, cases):
        kernel, why = real_dos.find_kernel()
        if kernel is None:
            raise unittest.SkipTest(why)
        for tool in ("qemu-system-i386", "mkfs.fat", "mcopy"):
            testing.need_tool(tool)
        return [(output, None if hung else code) for output, code, hung in
                run_real_dos.run_in_groups(kernel, self.program, cases)]


if __name__ == "__main__":
    Memory.program = os.path.abspath(
        testing.built_program(sys.argv.pop(1), "Open Watcom or g++ for x86"))
    testing.run_suite()
