# SPDX-License-Identifier: MIT
"""Running the DOS program in DOSBox and the Windows program under wine, for
the test scripts. Every call has a time limit."""
import contextlib
import os
import subprocess
import tempfile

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


def run_batch_in_dosbox(dosbox, drive, lines, time_limit):
    """Runs the batch lines in DOSBox with drive (a host folder) as C:. The
    batch file ends with exit, without which DOSBox would never end."""
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines + ["exit"]).encode("latin-1"))
    with tempfile.TemporaryDirectory() as folder:
        configuration = os.path.join(folder, "dosbox.conf")
        with open(configuration, "w") as f:
            f.write(DOSBOX_CONFIGURATION)
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        subprocess.run([dosbox, "-conf", configuration, "-noconsole", "-c", "mount c " + drive,
                        "-c", "c:", "-c", "RUN.BAT"], env=environment, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=time_limit)


@contextlib.contextmanager
def wine_prefix(time_limit=300):
    """A fresh wine prefix with wine's messages off, set in os.environ for as
    long as the block runs; wine's server is ended afterwards."""
    saved = {name: os.environ.get(name) for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES")}
    with tempfile.TemporaryDirectory() as prefix:
        os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            subprocess.run(["wineboot", "-i"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=time_limit, check=True)
            yield prefix
        finally:
            subprocess.run(["wineserver", "-k"], timeout=time_limit)
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
