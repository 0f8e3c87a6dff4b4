# SPDX-License-Identifier: MIT
"""What reaches the reader before the program waits for a key, with the keys
from a pipe on which nothing has arrived yet and standard output a pipe:
the first screenful's text must be out (the prompt waits in the stream's
batch, as on DOS), or a program that writes the keys on seeing the text
waits for ever. Shared by the POSIX and the Windows tests."""
import os
import select
import subprocess
import time

import table

TIME_LIMIT = 60


def first_screenful_problem(command, folder):
    """Runs command + [a 45-line file]; gives what went wrong, or None."""
    chunks = table.numbered_lines(45)
    path = os.path.join(folder, "waits.txt")
    with open(path, "wb") as f:
        f.write(b"".join(chunks))
    child = subprocess.Popen(command + [path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    first_screenful = b"".join(chunks[:19])
    try:
        seen = b""
        deadline = time.monotonic() + TIME_LIMIT
        while len(seen) < len(first_screenful):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([child.stdout], [], [], left)[0]:
                return "before the wait the reader had %d bytes: %r" % (len(seen), seen[-60:])
            data = os.read(child.stdout.fileno(), 65536)
            if not data:
                return "the program ended before its first prompt"
            seen += data
        rest, errors = child.communicate(b"q", timeout=TIME_LIMIT)
    finally:
        child.kill()
        child.wait()
    expected = table.paged(chunks, 20, b"q")
    if (seen + rest, child.returncode, errors) != (expected, 0, b""):
        return "status %d, %d bytes, errors %r" % (child.returncode, len(seen + rest), errors)
    return None
