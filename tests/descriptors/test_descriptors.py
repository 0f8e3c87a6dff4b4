# SPDX-License-Identifier: MIT
"""The pager with the descriptors a hostile parent may hand it: closed
standard input, output or error, non-blocking pipes with a slow peer, and a
standard output that is the input file itself:
python3 test_descriptors.py VORLE

Every wait has a time limit, and every child is ended and reaped.
"""
import fcntl
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import testing  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "table"))
import table  # noqa: E402
from before_wait import first_screenful_problem  # noqa: E402

PROGRAM = None
TIME_LIMIT = 60


def numbered(count):
    return [b"line %d\n" % n for n in range(1, count + 1)]


def non_blocking(descriptor):
    flags = fcntl.fcntl(descriptor, fcntl.F_GETFL)
    fcntl.fcntl(descriptor, fcntl.F_SETFL, flags | os.O_NONBLOCK)


class Descriptors(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def file(self, chunks):
        path = os.path.join(self.folder, "input.txt")
        with open(path, "wb") as f:
            f.write(b"".join(chunks))
        return path

    def run_closed(self, closed, path, keys=b""):
        """Runs the program with one of the descriptors 0, 1, 2 closed; the
        others are a file of keys, a pipe and a pipe."""
        keys_path = os.path.join(self.folder, "keys")
        with open(keys_path, "wb") as f:
            f.write(keys)
        with open(keys_path, "rb") as stdin:
            return subprocess.run([PROGRAM, path], stdin=stdin, capture_output=True,
                                  timeout=TIME_LIMIT, preexec_fn=lambda: os.close(closed))

    def test_closed_standard_descriptors(self):
        # Text past the first block holds a q, which must never be read as
        # a key: the file may not take the place of standard input.
        chunks = numbered(20000) + [b"q\n"] * 100
        for closed, keys, status in [(0, b"", 0), (1, b"", 255), (2, b" " * 2000, 0)]:
            with self.subTest(closed=closed):
                path = self.file(chunks)
                done = self.run_closed(closed, path, keys)
                self.assertEqual(done.returncode, status)
                if closed != 1:
                    self.assertEqual(done.stdout, table.paged(chunks, 20, keys))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"".join(chunks), "the file was written to")

    def test_non_blocking_standard_input_waits_for_slow_keys(self):
        chunks = numbered(100)
        keys = b" x  q"
        read_end, write_end = os.pipe()
        non_blocking(read_end)

        def type_slowly():
            for key in keys:
                time.sleep(0.05)
                os.write(write_end, bytes([key]))
            os.close(write_end)

        typist = threading.Thread(target=type_slowly)
        child = subprocess.Popen([PROGRAM, self.file(chunks)], stdin=read_end,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(read_end)
        typist.start()
        try:
            out, errors = child.communicate(timeout=TIME_LIMIT)
        finally:
            child.kill()
            child.wait()
            typist.join(TIME_LIMIT)
        self.assertEqual((child.returncode, errors), (0, b""))
        self.assertEqual(out, table.paged(chunks, 20, keys))

    def test_non_blocking_standard_output_waits_for_a_slow_reader(self):
        chunks = numbered(200000)  # far more than a pipe holds
        keys_path = os.path.join(self.folder, "keys")
        with open(keys_path, "wb") as f:
            f.write(b" " * 20000)
        read_end, write_end = os.pipe()
        non_blocking(write_end)
        with open(keys_path, "rb") as stdin:
            child = subprocess.Popen([PROGRAM, self.file(chunks)], stdin=stdin, stdout=write_end,
                                     stderr=subprocess.PIPE)
        os.close(write_end)
        received = bytearray()
        deadline = time.monotonic() + TIME_LIMIT
        try:
            while True:
                left = deadline - time.monotonic()
                self.assertGreater(left, 0, "no end of the output within %d s" % TIME_LIMIT)
                if not select.select([read_end], [], [], left)[0]:
                    continue
                data = os.read(read_end, 4096)
                if not data:
                    break
                received += data
                if len(received) < 256 * 1024:
                    time.sleep(0.001)  # slow at first, so that the pipe fills
            child.wait(timeout=TIME_LIMIT)
        finally:
            child.kill()
            child.wait()
            os.close(read_end)
        self.assertEqual(child.returncode, 0)
        self.assertEqual(bytes(received), table.paged(chunks, 20, b" " * 20000))

    def test_standard_output_that_is_the_input_is_refused(self):
        chunks = numbered(30)
        path = self.file(chunks)
        for mode in ["ab", "r+b"]:
            with self.subTest(mode=mode):
                with open(path, mode) as out:
                    done = subprocess.run([PROGRAM, path], stdin=subprocess.DEVNULL, stdout=out,
                                          stderr=subprocess.PIPE, timeout=TIME_LIMIT)
                self.assertEqual((done.returncode, done.stderr), (1, b""))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"".join(chunks))

    def test_a_pipe_or_fifo_that_is_standard_output_is_refused(self):
        # Read as the input, standard output's own pipe would wait for ever
        # for the bytes the program itself has yet to write.
        fifo = os.path.join(self.folder, "fifo")
        os.mkfifo(fifo)
        for name, path in [("/dev/stdout", "/dev/stdout"), ("a FIFO by its name", fifo)]:
            with self.subTest(input=name):
                read_end = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK) if path == fifo else None
                if read_end is None:
                    read_end, write_end = os.pipe()
                else:
                    write_end = os.open(fifo, os.O_WRONLY)
                try:
                    done = subprocess.run([PROGRAM, path], stdin=subprocess.DEVNULL,
                                          stdout=write_end, stderr=subprocess.PIPE,
                                          timeout=TIME_LIMIT)
                    os.close(write_end)
                    write_end = None
                    self.assertEqual((done.returncode, done.stderr), (1, b""))
                    self.assertEqual(os.read(read_end, 4096) if select.select(
                        [read_end], [], [], 0)[0] else b"", b"", "something was written")
                finally:
                    if write_end is not None:
                        os.close(write_end)
                    os.close(read_end)

    def test_keys_behind_the_last_key_stay_for_the_next_reader(self):
        # As a shell runs them: ( vorle f; cat ) < keys, and two pagers in
        # turn on one standard input, with the keys from a file or a pipe.
        path = self.file(numbered(45))
        expected_first = table.paged(numbered(45), 20, b" q")
        for keys_from in ["file", "pipe"]:
            for next_reader, words, keys, expected_rest in [
                ("cat", ["cat"], b" qREST\n", b"REST\n"),
                ("a second pager", [PROGRAM, path], b" q q", expected_first),
            ]:
                with self.subTest(keys_from=keys_from, next_reader=next_reader):
                    script = '"$1" "$2"; shift 2; "$@"'
                    command = ["sh", "-c", script, "sh", PROGRAM, path] + words
                    if keys_from == "file":
                        keys_path = os.path.join(self.folder, "keys")
                        with open(keys_path, "wb") as f:
                            f.write(keys)
                        with open(keys_path, "rb") as stdin:
                            done = subprocess.run(command, stdin=stdin, capture_output=True,
                                                  timeout=TIME_LIMIT)
                    else:
                        done = subprocess.run(command, input=keys, capture_output=True,
                                              timeout=TIME_LIMIT)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertEqual(done.stdout, expected_first + expected_rest)

    def test_keys_behind_the_last_key_stay_when_a_signal_ends_the_program(self):
        # Two prompts of short lines, then a screenful of long ones, far
        # more than a pipe holds: the program uses two keys, then waits to
        # write into the pipe, which the test stops reading. The keys come
        # from a file whose offset the test shares.
        size = 32766
        short, long = b"x\n", b"y" * 508 + b"\n"
        path = self.file([short] * (2 * size - 1) + [long] * size)
        text_past_the_second_key = len(short) * (2 * size - 1) + 4 * len(long)
        keys_path = os.path.join(self.folder, "keys")
        for name, end in [("SIGPIPE", None), ("SIGTERM", signal.SIGTERM),
                          ("SIGINT", signal.SIGINT), ("SIGHUP", signal.SIGHUP)]:
            with self.subTest(name):
                with open(keys_path, "wb") as f:
                    f.write(b"  REST\n")
                with open(keys_path, "rb") as keys:
                    child = subprocess.Popen([PROGRAM, path, str(size + 1)], stdin=keys,
                                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                    try:
                        got = 0
                        until = time.monotonic() + TIME_LIMIT
                        while got < text_past_the_second_key and time.monotonic() < until:
                            part = child.stdout.read1(65536)
                            if not part:
                                break
                            got += len(part)
                        self.assertGreaterEqual(got, text_past_the_second_key, "too little text")
                        if end is None:
                            child.stdout.close()
                        else:
                            child.send_signal(end)
                        status = child.wait(timeout=TIME_LIMIT)
                    finally:
                        child.kill()
                        child.wait()
                        child.stdout.close()
                    self.assertEqual(status, -(end or signal.SIGPIPE))
                    self.assertEqual(keys.read(), b"REST\n")

    def test_the_first_screenful_is_out_before_the_wait_for_a_key(self):
        self.assertIsNone(first_screenful_problem([PROGRAM], self.folder))

    def page_as_a_script_does(self, keys_in, send, sends):
        """Runs the program on 100 lines with standard input keys_in, and
        sends each of sends by send once the text before the prompt it
        answers has come out, as a script that reads the output before it
        answers does. Gives the status."""
        chunks = numbered(100)
        child = subprocess.Popen([PROGRAM, self.file(chunks)], stdin=keys_in,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        received = b""
        spaces = 0
        try:
            for keys in sends:
                # The prompts wait in the stream's batch; the text is out.
                wanted = b"".join(chunks[:19 + 20 * spaces])
                deadline = time.monotonic() + TIME_LIMIT
                while wanted not in received.replace(testing.PROMPT, b"").replace(testing.ERASE,
                                                                                   b""):
                    left = deadline - time.monotonic()
                    if left <= 0 or not select.select([child.stdout], [], [], left)[0]:
                        self.fail("before %r the reader had only %r" % (keys, received[-80:]))
                    data = os.read(child.stdout.fileno(), 65536)
                    self.assertTrue(data, "the program ended before %r" % keys)
                    received += data
                send(keys)
                spaces += keys.count(b" ")
            rest, errors = child.communicate(timeout=TIME_LIMIT)
        finally:
            child.kill()
            child.wait()
        self.assertEqual(errors, b"")
        self.assertEqual(received + rest, table.paged(chunks, 20, b"".join(sends)))
        return child.returncode

    def test_each_key_wait_of_a_pipe_comes_after_the_text(self):
        # Two keys in the pipe at once at the first prompt: the count of
        # keys known to be there must go down as they are read, or the
        # later waits no longer write the text out before them.
        read_end, write_end = os.pipe()
        try:
            status = self.page_as_a_script_does(read_end, lambda keys: os.write(write_end, keys),
                                                [b" x", b" ", b" ", b"q"])
        finally:
            os.close(read_end)
            os.close(write_end)
        self.assertEqual(status, 0)

    def test_every_byte_of_a_socket_message_is_a_key(self):
        # A read of one byte would drop the rest of the message.
        for kind in ["SOCK_SEQPACKET", "SOCK_DGRAM"]:
            for name, messages in [("one message", [b"   q"]), ("a key a message", [b" ", b" ", b" ", b"q"]),
                                   ("keys behind the q", [b" x q  "])]:
                with self.subTest(kind=kind, messages=name):
                    ours, theirs = socket.socketpair(socket.AF_UNIX, getattr(socket, kind))
                    with ours, theirs:
                        if name == "a key a message":
                            status = self.page_as_a_script_does(theirs, ours.send, messages)
                        else:
                            for message in messages:
                                ours.send(message)
                            chunks = numbered(100)
                            done = subprocess.run([PROGRAM, self.file(chunks)], stdin=theirs,
                                                  capture_output=True, timeout=TIME_LIMIT)
                            self.assertEqual(done.stdout, table.paged(chunks, 20, messages[0]))
                            status = done.returncode
                    self.assertEqual(status, 0)

    def test_a_failed_key_read_gives_255(self):
        # A directory as standard input reads with EISDIR: the display ends
        # at the first prompt as a failure, not as the end of the keys.
        chunks = numbered(45)
        directory = os.open("/", os.O_RDONLY)
        try:
            done = subprocess.run([PROGRAM, self.file(chunks)], stdin=directory,
                                  capture_output=True, timeout=TIME_LIMIT)
        finally:
            os.close(directory)
        self.assertEqual((done.returncode, done.stderr), (255, b""))
        self.assertEqual(done.stdout, table.paged(chunks, 20, b""))

    def test_a_slowly_written_fifo_is_shown_as_it_comes(self):
        # The first line reaches standard output while the writer still
        # holds the FIFO open.
        fifo = os.path.join(self.folder, "fifo")
        os.mkfifo(fifo)
        child = subprocess.Popen([PROGRAM, fifo], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            writer = os.open(fifo, os.O_WRONLY)
            try:
                os.write(writer, b"first line\n")
                ready = select.select([child.stdout], [], [], TIME_LIMIT)[0]
                self.assertTrue(ready, "nothing reached standard output within %d s" % TIME_LIMIT)
                self.assertEqual(os.read(child.stdout.fileno(), 4096), b"first line\n")
                os.write(writer, b"second line\n")
            finally:
                os.close(writer)
            out, errors = child.communicate(timeout=TIME_LIMIT)
        finally:
            child.kill()
            child.wait()
        self.assertEqual((child.returncode, out, errors), (0, b"second line\n", b""))


class BlockDeviceOutput(unittest.TestCase):
    """Apart from the rest: opening a loop device for writing takes root."""

    def test_a_block_device_that_is_standard_output_is_refused(self):
        # An unused loop device opens, and reads as empty, so the old fault
        # showed as status 0; a device in use would get prompts written
        # into it.
        device = "/dev/loop0"
        try:
            out = open(device, "r+b", buffering=0)
        except OSError as error:
            testing.skip_for_want("a loop device that opens for writing (%s: %s)"
                                  % (device, error.strerror))
        with out:
            done = subprocess.run([PROGRAM, device], stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        self.assertEqual((done.returncode, done.stderr), (1, b""))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    testing.run_suite()
