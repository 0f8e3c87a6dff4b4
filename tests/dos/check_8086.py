# SPDX-License-Identifier: MIT
"""Checks that VORLE.COM's code runs on an 8086:
python3 check_8086.py VORLE.COM [VORLE.MAP]

Disassembles the code as 8086 code (objdump -D -b binary -m i8086, from
binutils) and lists every instruction that an 8086 lacks: operand- and
address-size prefixes (66h, 67h), FS and GS (64h, 65h, and moves to and
from them), the 0Fh opcodes, and the 186's additions (pusha, popa, bound,
push and imul of an immediate, ins and outs, shifts and rotations by an
immediate other than 1, enter and leave). With Open Watcom's map the code
ends where its _TEXT segment ends; without one the whole file is taken as
code. Given "none" for the map (a g++ build, which needs a 386), the check is
reported as skipped.
"""
import re
import subprocess
import sys

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/support")
from testing import built_program, skipped  # noqa: E402

LOAD_OFFSET = 0x100
PASSED_PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
NEWER_PREFIXES = {0x64, 0x65, 0x66, 0x67}
NEWER_OPCODES = {0x0F, 0x60, 0x61, 0x62, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
                 0xC0, 0xC1, 0xC8, 0xC9}


def code_length(program, map_path):
    if map_path is None:
        with open(program, "rb") as f:
            return len(f.read())
    with open(map_path, encoding="latin-1") as f:
        for line in f:
            found = re.match(r"_TEXT\s+CODE\s+\S+\s+[0-9a-f]+:[0-9a-f]+\s+([0-9a-f]+)", line)
            if found:
                return int(found.group(1), 16) - LOAD_OFFSET
    raise SystemExit("no _TEXT segment in " + map_path)


def instructions(program, length):
    """Gives (address, bytes, text) for each instruction of the code."""
    listing = subprocess.run(["objdump", "-D", "-b", "binary", "-m", "i8086",
                              "--stop-address=%d" % length, program], capture_output=True,
                             text=True, check=True, timeout=60).stdout
    found = []
    for line in listing.splitlines():
        parts = line.split("\t")
        if len(parts) < 3 or not parts[0].strip().endswith(":"):
            continue
        address = int(parts[0].strip()[:-1], 16)
        code = [int(byte, 16) for byte in parts[1].split()]
        found.append((address, code, parts[2].strip()))
    return found


def newer(code, text):
    """Why the instruction needs more than an 8086, or None."""
    at = 0
    while at < len(code) and code[at] in PASSED_PREFIXES | NEWER_PREFIXES:
        if code[at] in NEWER_PREFIXES:
            return "prefix %02Xh" % code[at]
        at += 1
    if at == len(code):
        return None
    if code[at] in NEWER_OPCODES:
        return "opcode %02Xh" % code[at]
    if re.search(r"%[fg]s", text):
        return "FS or GS"
    return None


def main():
    program = built_program(sys.argv[1], "Open Watcom or g++ for x86")
    map_path = sys.argv[2] if len(sys.argv) > 2 else None
    if map_path == "none":
        return skipped("VORLE.COM is the g++ build for a 386 (Open Watcom not found)")
    found = instructions(program, code_length(program, map_path))
    outside = [(address, text, why) for address, code, text in found
               if (why := newer(code, text)) is not None]
    for address, text, why in outside[:40]:
        print("%04X  %-30s %s" % (address + LOAD_OFFSET, text, why))
    print("8086 check: %d of %d instructions outside the 8086 set" % (len(outside), len(found)))
    return 1 if outside else 0


if __name__ == "__main__":
    sys.exit(main())
