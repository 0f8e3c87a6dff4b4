# SPDX-License-Identifier: MIT
"""A real DOS kernel for the tests: the FreeDOS kernel booted in
qemu-system-i386 from a FAT12 floppy image, with the tests' own shell
(dos/case_shell.S, assembled with binutils) as its SHELL=.

The kernel is not part of the project. It is found as a folder that holds
kernel.sys and the kernel's FAT12 boot sector, fat12com.bin (the names its
build gives them): the folder named by VORLE_DOS_KERNEL, else one of
KERNEL_FOLDERS. Every wait has a time limit.
"""
import os
import socket
import subprocess
import tempfile
import time

from emulators import assemble

KERNEL_FOLDERS = ["/opt/freedos-kernel", "/usr/local/share/freedos-kernel"]
KERNEL_FILES = ("kernel.sys", "fat12com.bin")
# A 2.88 MB floppy holds the table's files and what the cases write.
IMAGE_KILOBYTES = 2880
# The boot sector's own code around the BIOS parameter block that mkfs.fat
# wrote: the jump, then the BPB up to offset 3Eh.
BPB_START, BPB_END = 3, 0x3E
TOOL_TIME_LIMIT = 120
# A FAT12 entry that marks a cluster bad.
BAD_CLUSTER = 0xFF7
HERE = os.path.dirname(os.path.abspath(__file__))
SHELL_SOURCE = os.path.join(HERE, "..", "dos", "case_shell.S")


def find_kernel():
    """The kernel's files by name and None, or None and why it was not
    found."""
    named = os.environ.get("VORLE_DOS_KERNEL")
    for folder in ([named] if named else KERNEL_FOLDERS):
        found = {name.lower(): os.path.join(folder, name)
                 for name in (os.listdir(folder) if os.path.isdir(folder) else [])}
        if all(name in found for name in KERNEL_FILES):
            return {name: found[name] for name in KERNEL_FILES}, None
    where = "VORLE_DOS_KERNEL (%s)" % named if named else " or ".join(KERNEL_FOLDERS)
    return None, "no DOS kernel (%s with %s) in %s" % (KERNEL_FILES[0], KERNEL_FILES[1], where)


def case_list(cases, stay=False):
    """CASES.DAT for the shell: per case its folder, standard input, standard
    output (+ before a name appends), command tail and, where the case gives
    a fifth, the program to run (\\VORLE.COM without), each ended by a zero
    byte; an empty folder ends the list. stay: the machine goes on running
    after the last case, for its screen to be read."""
    data = bytearray()
    for case in cases:
        folder, keys_from, output, tail = case[:4]
        program = case[4] if len(case) > 4 else ""
        for text in (folder, keys_from, output, tail, program):
            data += text.encode("latin-1") + b"\0"
    return bytes(data + b"\0" + (b"S" if stay else b""))


def make_image(image, kernel, tree, work, settings=()):
    """A bootable floppy image with the kernel, the shell and the files of
    tree (a host folder, copied in as the drive's root); settings are more
    lines of CONFIG.SYS."""
    subprocess.run(["mkfs.fat", "-C", image, str(IMAGE_KILOBYTES)], check=True,
                   stdout=subprocess.DEVNULL, timeout=TOOL_TIME_LIMIT)
    with open(kernel["fat12com.bin"], "rb") as f:
        boot = bytearray(f.read(512))
    with open(image, "r+b") as f:
        formatted = f.read(512)
        boot[BPB_START:BPB_END] = formatted[BPB_START:BPB_END]
        f.seek(0)
        f.write(boot)
    assemble(SHELL_SOURCE, os.path.join(work, "SHELL.COM"), work)
    with open(os.path.join(work, "CONFIG.SYS"), "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in ["SHELL=\\SHELL.COM"] + list(settings)))
    mcopy = ["mcopy", "-i", image, "-s", "-o"]
    subprocess.run(mcopy + [kernel["kernel.sys"], "::KERNEL.SYS"], check=True,
                   timeout=TOOL_TIME_LIMIT)
    subprocess.run(mcopy + [os.path.join(work, "SHELL.COM"), os.path.join(work, "CONFIG.SYS")]
                   + [os.path.join(tree, name) for name in sorted(os.listdir(tree))] + ["::"],
                   check=True, timeout=TOOL_TIME_LIMIT)


def make_full_drive(image, work):
    """A 360 KB floppy image with no byte free, for B:."""
    subprocess.run(["mkfs.fat", "-C", image, "360"], check=True, stdout=subprocess.DEVNULL,
                   timeout=TOOL_TIME_LIMIT)
    listing = subprocess.run(["mdir", "-i", image, "::"], check=True, capture_output=True,
                             timeout=TOOL_TIME_LIMIT).stdout.decode()
    free = int(listing.split("bytes free")[0].split("\n")[-1].replace(" ", ""))
    filler = os.path.join(work, "FILLER")
    with open(filler, "wb") as f:
        f.write(b"\0" * free)
    subprocess.run(["mcopy", "-i", image, filler, "::FILLER"], check=True,
                   timeout=TOOL_TIME_LIMIT)


def put_file(image, data, name):
    """Writes data as the file name (a DOS path) on the image."""
    with tempfile.NamedTemporaryFile() as f:
        f.write(data)
        f.flush()
        subprocess.run(["mcopy", "-i", image, "-o", f.name, "::" + name], check=True,
                       timeout=TOOL_TIME_LIMIT)


def mark_bad_cluster(image, name, cluster):
    """Marks the file's cluster (0 for its first; the file lies in one run)
    bad in both FATs of the FAT12 image, so that a read of it fails: the
    kernel then reports the read as failed to the program, with no critical
    error that would offer to ignore it."""
    listing = subprocess.run(["mshowfat", "-i", image, "::" + name], check=True,
                             capture_output=True, timeout=TOOL_TIME_LIMIT).stdout.decode()
    first, last = (int(n) for n in listing.split("<")[1].split(">")[0].split("-"))
    number = first + cluster
    assert number <= last, "the file has no such cluster"
    with open(image, "r+b") as f:
        boot = f.read(64)
        sector_size = int.from_bytes(boot[11:13], "little")
        reserved, fats = int.from_bytes(boot[14:16], "little"), boot[16]
        fat_sectors = int.from_bytes(boot[22:24], "little")
        for fat in range(fats):
            # A FAT12 entry is 12 bits: the low ones of its two bytes for an
            # even cluster, the high ones for an odd one.
            at = (reserved + fat * fat_sectors) * sector_size + number * 3 // 2
            f.seek(at)
            word = int.from_bytes(f.read(2), "little")
            word = (word & 0xF000 | BAD_CLUSTER) if number % 2 == 0 else \
                (word & 0x000F | BAD_CLUSTER << 4)
            f.seek(at)
            f.write(word.to_bytes(2, "little"))


def get_files(image, folder):
    """Copies the image's whole drive into the host folder."""
    subprocess.run(["mcopy", "-i", image, "-s", "-n", "::*", folder], check=True,
                   stdout=subprocess.DEVNULL, timeout=TOOL_TIME_LIMIT)


class Machine:
    """qemu booting the image, with COM1 written to a file (the shell's
    reports), a printer port (LPT1) and COM2 written to files of their own,
    and, when asked, its monitor on a socket (for the screen and the
    keyboard). The kernel's shell ends qemu through the debug exit port
    after the last case.
    counted: the machine's clock counts instructions (128 ns each), so that
    the BIOS ticks the shell reports measure work, not the host's load.
    second: the image of drive B:."""

    def __init__(self, image, work, monitor=False, counted=False, second=None):
        self.work = work
        self.serial = os.path.join(work, "serial.txt")
        if os.path.exists(self.serial):
            os.remove(self.serial)
        command = ["qemu-system-i386", "-display", "none", "-nodefaults", "-vga", "std",
                   "-m", "4", "-no-reboot", "-drive", "file=%s,format=raw,if=floppy" % image,
                   "-boot", "a", "-serial", "file:" + self.serial,
                   "-serial", "file:" + self.port_file("COM2"),
                   "-parallel", "file:" + self.port_file("LPT1"),
                   "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04", "-net", "none"]
        if second is not None:
            command += ["-drive", "file=%s,format=raw,if=floppy,index=1" % second]
        if counted:
            command += ["-icount", "shift=7"]
        self.monitor_path = None
        if monitor:
            self.monitor_path = os.path.join(work, "monitor")
            command += ["-monitor", "unix:%s,server,nowait" % self.monitor_path]
        else:
            command += ["-monitor", "none"]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.connection = None

    def port_file(self, port):
        """The host file that gets what DOS sends to the port (LPT1, COM2)."""
        return os.path.join(self.work, port.lower() + ".bin")

    def port_bytes(self, port):
        """What the port has got so far (nothing before qemu makes its file)."""
        if not os.path.exists(self.port_file(port)):
            return b""
        with open(self.port_file(port), "rb") as f:
            return f.read()

    def lines(self):
        """The lines the shell has written to COM1 so far, whole ones only."""
        if not os.path.exists(self.serial):
            return []
        with open(self.serial, "rb") as f:
            text = f.read().decode("latin-1")
        return text.split("\r\n")[:-1]

    def running(self):
        return self.process.poll() is None

    def monitor(self, command, time_limit=30):
        """Gives the monitor a command and waits for its next prompt."""
        if self.connection is None:
            until = time.monotonic() + time_limit
            while True:
                try:
                    self.connection = socket.socket(socket.AF_UNIX)
                    self.connection.settimeout(time_limit)
                    self.connection.connect(self.monitor_path)
                    break
                except OSError:
                    self.connection.close()
                    self.connection = None
                    if time.monotonic() > until or not self.running():
                        raise
                    time.sleep(0.1)
            self._read_prompt()
        self.connection.sendall(command.encode() + b"\n")
        return self._read_prompt()

    def _read_prompt(self):
        got = b""
        while not got.endswith(b"(qemu) "):
            part = self.connection.recv(4096)
            if not part:
                raise OSError("the monitor closed")
            got += part
        return got

    def screen(self, work):
        """The 80x25 text screen's 4,000 bytes from video memory: each cell's
        character, then its attribute."""
        dump = os.path.join(work, "screen.bin")
        self.monitor('pmemsave 0xb8000 4000 "%s"' % dump)
        with open(dump, "rb") as f:
            return f.read()

    def stop(self):
        if self.connection is not None:
            self.connection.close()
        if self.running():
            self.process.kill()
        self.process.wait(timeout=TOOL_TIME_LIMIT)
        self.process.stderr.close()


def run_cases(image, work, cases, time_limits, put_list, counted=False, second=None):
    """Boots the image to run the cases (as case_list takes them) and gives
    each case's COM1 line, or None for a case that did not end within its
    time limit; after such a case the machine is started again for the
    rest. put_list(data) writes CASES.DAT; counted and second are the
    Machine's."""
    results = [None] * len(cases)
    start = 0
    while start < len(cases):
        put_list(case_list(cases[start:]))
        machine = Machine(image, work, counted=counted, second=second)
        try:
            done = 0
            since = time.monotonic()
            while machine.running():
                lines = machine.lines()
                if len(lines) > done:
                    done, since = len(lines), time.monotonic()
                if start + done < len(cases) and \
                        time.monotonic() - since > time_limits[start + done]:
                    break
                time.sleep(0.05)
            lines = machine.lines()
        finally:
            machine.stop()
        for number, line in enumerate(lines[:len(cases) - start]):
            results[start + number] = line
        finished = min(len(lines), len(cases) - start)
        if start + finished >= len(cases) or lines[-1:] == ["done"]:
            break
        start += finished + 1
    return results
