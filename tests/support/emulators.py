# SPDX-License-Identifier: MIT
"""Running the DOS program in DOSBox and the Windows program under wine, and
assembling the tests' own DOS programs, for the test scripts. Every call has
a time limit."""
import contextlib
import os
import subprocess
import sys
import tempfile
import time
import unittest

from testing import run_bounded

TOOL_TIME_LIMIT = 120
DOSBOX_CONFIGURATION = """[sdl]
output=surface
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
"""


def assemble(source, program, folder):
    """A .COM program from a source of GNU as, with binutils; the object
    file goes into folder."""
    obj = os.path.join(folder, os.path.basename(source) + ".o")
    subprocess.run(["as", "--32", source, "-o", obj], check=True, timeout=TOOL_TIME_LIMIT)
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext=0x100", "--oformat", "binary", obj, "-o",
                    program], check=True, timeout=TOOL_TIME_LIMIT)


def prepare_dosbox(drive, lines, folder):
    """Writes the batch lines as RUN.BAT on drive, ended with exit, without
    which DOSBox would never end, and DOSBox's configuration into folder;
    gives the configuration's path."""
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines + ["exit"]).encode("latin-1"))
    configuration = os.path.join(folder, "dosbox.conf")
    with open(configuration, "w") as f:
        f.write(DOSBOX_CONFIGURATION)
    return configuration


def run_batch_in_dosbox(dosbox, drive, lines, time_limit, progress=None, full_drive=None):
    """Runs the batch lines in DOSBox with drive (a host folder) as C:, and
    full_drive, when given, as D:. With progress, a function whose value changes as the batch gets on, DOSBox is
    ended once that value has stood still for time_limit seconds, and the
    call gives False; otherwise it gives True once DOSBox has ended."""
    with tempfile.TemporaryDirectory() as folder:
        configuration = prepare_dosbox(drive, lines, folder)
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        mounts = ["-c", "mount c " + drive]
        if full_drive is not None:
            mounts += ["-c", "mount d " + full_drive]
        child = subprocess.Popen([dosbox, "-conf", configuration, "-noconsole"] + mounts +
                                 ["-c", "c:", "-c", "RUN.BAT"],
                                 env=environment, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if progress is None:
                child.wait(timeout=time_limit)
                return True
            last, since = progress(), time.monotonic()
            while child.poll() is None:
                time.sleep(0.1)
                now = progress()
                if now != last:
                    last, since = now, time.monotonic()
                elif time.monotonic() - since > time_limit:
                    return False
            return True
        finally:
            child.kill()
            child.wait()


DOSBOX_WINDOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox_window.py")


def run_batch_in_dosbox_window(dosbox, drive, lines, keys, ready, display, time_limit):
    """Runs the batch lines in DOSBox's own window on a virtual X display,
    with drive as C:, and types keys (xdotool's key names) on its keyboard
    once the program is ready for them: ready is ("opened", NAME) or
    ("read-on", NAME) for a file NAME on drive, as dosbox_window.py takes
    them; display is the command from testing.virtual_display(). Gives
    False when DOSBox did not end within time_limit of the keys; fails when
    the program was never ready."""
    with tempfile.TemporaryDirectory() as folder:
        configuration = prepare_dosbox(drive, lines, folder)
        environment = dict(os.environ, SDL_AUDIODRIVER="dummy")
        environment.pop("SDL_VIDEODRIVER", None)
        how, name = ready
        status = run_bounded(display + [sys.executable, DOSBOX_WINDOW, str(time_limit), how,
                                        os.path.join(drive, name), "--", dosbox, "-conf",
                                        configuration, "-noconsole", "-c", "mount c " + drive,
                                        "-c", "c:", "-c", "RUN.BAT", "--"] + list(keys),
                             time_limit * 3, env=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if status == 2:
            raise AssertionError("DOSBox's program was never ready for the keys (%s %s)" % ready)
        return status == 0


class WineDidNotStart(unittest.SkipTest):
    """wine's own start failed twice (wineboot exit 53 is seen under load):
    a fault of the machine, not of the program, so the test is skipped."""


@contextlib.contextmanager
def wine_prefix(time_limit=300, under=()):
    """A fresh wine prefix with wine's messages off, set in os.environ for as
    long as the block runs; wine's server is ended afterwards. A failed
    first start of wine is tried once more, then raises WineDidNotStart.
    wine's menus and desktop entries (under HOME) and its temporary folders
    (under TMPDIR) go into the prefix's folder, which is removed at the
    end, so that the run leaves the home folder and /tmp as they were.
    under is a command that wineboot runs under (a virtual display, for wine's
    window console, which a prefix made without a display never opens)."""
    names = ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "HOME", "TMPDIR")
    saved = {name: os.environ.get(name) for name in names}
    with tempfile.TemporaryDirectory() as folder:
        prefix = os.path.join(folder, "prefix")
        home = os.path.join(folder, "home")
        temporary = os.path.join(folder, "tmp")
        for made in (home, temporary):
            os.mkdir(made)
        os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                          HOME=home, TMPDIR=temporary)
        try:
            for attempt in (1, 2):
                booted = run_bounded(list(under) + ["wineboot", "-i"], time_limit,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
                if booted == 0:
                    break
                if attempt == 2:
                    raise WineDidNotStart("wineboot ended with %d twice" % booted)
            yield prefix
        finally:
            subprocess.run(["wineserver", "-k"], timeout=time_limit)
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
