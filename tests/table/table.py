# SPDX-License-Identifier: MIT
"""The end-to-end table: every case is data (the words, the file's bytes, the
keys, the bytes expected on standard output and the exit status), run by one
runner per platform against that platform's build.

Standard output is always redirected to a pipe or a file in the table, so the
expected bytes follow the redirected rule: file text goes out at once, while
messages, prompts and erase lines collect in a 512-byte buffer that goes out
when it is full and at the end.
"""

from testing import PROMPT, ERASE, USAGE, open_failure

STREAM_BUFFER = 512
INPUT = "input.txt"


class Output:
    """Builds what a redirected standard output receives."""

    def __init__(self):
        self.bytes = bytearray()
        self.held = bytearray()

    def text(self, data):
        self.bytes += data

    def message(self, data):
        for byte in data.replace(b"\n", b"\r\n"):
            self.held.append(byte)
            if len(self.held) == STREAM_BUFFER:
                self.bytes += self.held
                self.held.clear()

    def end(self):
        self.bytes += self.held
        self.held.clear()
        return bytes(self.bytes)


def paged_run(chunks, screenful_size, keys):
    """The output of paging through the given chunks (the file cut at its line
    feeds and every 509 bytes, as the case's author lays it out), and how many
    keys it takes: a prompt before chunks P, 2P, 3P ... of a 16-bit counter,
    keys other than space, q and Q dropped, and the end of the keys taken as
    q. The keys behind those taken stay for the next reader."""
    out = Output()
    used = 0
    counter = 0
    for chunk in chunks:
        if counter % screenful_size == screenful_size - 1:
            out.message(PROMPT)
            while True:
                if used == len(keys):
                    return out.end(), used
                key = keys[used]
                used += 1
                if key in b"qQ":
                    return out.end(), used
                if key == 0x20:
                    break
            out.message(ERASE)
        counter = (counter + 1) & 0xFFFF
        out.text(chunk.split(b"\0", 1)[0])
    return out.end(), used


def paged(chunks, screenful_size, keys):
    """The output alone of paged_run."""
    return paged_run(chunks, screenful_size, keys)[0]


def numbered_lines(count, start=1):
    return [b"line %d\r\n" % n for n in range(start, start + count)]


def case(name, words, expected, status, file=None, keys=b"", stdout="redirected",
         why_not_dos=None, why_not_windows=None, file_name=INPUT, keys_used=0):
    """words are the arguments after the program's name. file is the content
    of the file file_name, or None for no file. keys_used is how many of the
    keys the run takes; the rest must stay for the next reader of standard
    input. stdout is "redirected" (the
    table is run with a pipe and with a file), "the file" (appended to the
    input file itself), or one of the POSIX-only special cases "full",
    "closed" and "broken pipe". A case that cannot run under DOS or Windows
    says why."""
    if stdout == "the file":
        # The real DOS kernel's table runs it.
        why_not_dos = ("DOSBox gives every handle one made-up system file table entry: it cannot "
                       "tell that standard output is the input file")
    elif stdout == "full":
        why_not_dos = ("DOSBox's drives hold the first 4 KiB of writes back, so that a full disk "
                       "shows only behind them: the DOS table has a case of its own")
        why_not_windows = "needs a POSIX-only standard output (full)"
    elif stdout != "redirected":
        why_not_dos = why_not_windows = "needs a POSIX-only standard output (%s)" % stdout
    return dict(name=name, words=list(words), file=file, file_name=file_name, keys=keys,
                expected=expected, keys_used=keys_used,
                status=status, stdout=stdout, dos=why_not_dos is None, why_not_dos=why_not_dos,
                windows=why_not_windows is None, why_not_windows=why_not_windows)


def page_case(name, chunks, screenful_size, keys, words=(INPUT,), status=0):
    expected, used = paged_run(chunks, screenful_size, keys)
    return case(name, words, expected, status, file=b"".join(chunks), keys=keys, keys_used=used)


def build_cases():
    cases = []
    spaces = b" " * 4000

    # The command line.
    cases.append(case("no arguments gives the usage text", [], USAGE, 1))
    cases.append(case("a missing file is named in the message", ["missing.txt"],
                      open_failure(b"missing.txt"), 1))
    cases.append(case("the name is echoed unchanged", ["no such*file?.TxT"],
                      open_failure(b"no such*file?.TxT"), 1))
    cases.append(case("a long name is echoed unchanged", ["a-name-far-longer-than-eight.text"],
                      open_failure(b"a-name-far-longer-than-eight.text"), 1,
                      why_not_dos="the name does not fit 8.3"))
    not_dos_names = "DOS file names are 8.3 and plain ASCII"
    # Cyrillic takes two UTF-8 bytes a letter, as do the Latin-1 letters
    # that most users' names hold (U+0080 to U+00FF, each one unit).
    for letters, missing, present in [("Cyrillic", "файл ж.txt", "ж-жж.txt"),
                                      ("Latin-1", "Übersicht.txt", "café.txt")]:
        cases.append(case("a missing name outside ASCII is named as typed (%s)" % letters,
                          [missing], open_failure(missing.encode()), 1,
                          why_not_dos=not_dos_names))
        cases.append(case("a name outside ASCII opens (%s)" % letters, [present],
                          paged(numbered_lines(30), 20, b" "), 0,
                          file=b"".join(numbered_lines(30)), keys=b" rest", file_name=present,
                          why_not_dos=not_dos_names, keys_used=1))
    cases.append(case("a file that standard output appends to is not paged into itself", [INPUT],
                      b"", 1, file=b"".join(numbered_lines(30)), keys=b" ", stdout="the file"))
    cases.append(case("a directory cannot be opened", ["."],
                      open_failure(b"."), 1))

    # The numlines conversion, seen through where the prompts fall.
    lines = numbered_lines(70)
    for words, size in [
        ((INPUT,), 20), ((INPUT, "30"), 29), ((INPUT, "6"), 5), ((INPUT, "5"), 4),
        ((INPUT, "3"), 4), ((INPUT, "0"), 4), ((INPUT, "-9"), 4), ((INPUT, "12abc"), 11),
        ((INPUT, "abc"), 4), ((INPUT, "+7"), 6), ((INPUT, "- 7"), 4), ((INPUT, "40000"), 4),
        ((INPUT, "65557"), 20), ((INPUT, "-65530"), 5), ((INPUT, "4294967316"), 19),
        ((INPUT, "25"), 24), ((INPUT, "30", "extra"), 20), ((INPUT, "7", "8", "9"), 20),
    ]:
        cases.append(page_case("numlines %s gives screenfuls of %d" % (" ".join(words[1:]) or "absent", size),
                               lines, size, spaces, words=words))

    # The rhythm: 19 chunks, then 20 per screenful; the file's end after a
    # whole number of screenfuls, and fewer chunks than a screenful.
    cases.append(page_case("100 lines show 19, then 20 per screenful", numbered_lines(100), 20, spaces))
    cases.append(page_case("19 chunks show without a prompt", numbered_lines(19), 20, b""))
    cases.append(page_case("20 chunks prompt before the last", numbered_lines(20), 20, b" "))
    cases.append(page_case("q before the last of 20 chunks", numbered_lines(20), 20, b"q"))
    cases.append(page_case("Q at the second prompt", numbered_lines(60), 20, b" Q "))
    cases.append(page_case("keys behind q stay for the next reader", numbered_lines(60), 20,
                           b" q  more keys\n"))
    cases.append(page_case("keys behind the end of the file stay for the next reader",
                           numbered_lines(30), 20, b"x q\n"))
    cases.append(page_case("keys other than space and q are dropped", numbered_lines(45), 20,
                           b"\r\n\x1b\x03x\x00\x3b\x00\x10\xe0\x48 \x1b\x00\x50 "))
    cases.append(page_case("the end of the keys ends the display as q", numbered_lines(45), 20, b""))
    cases.append(page_case("used-up keys end the display at the next prompt", numbered_lines(70), 20,
                           b" x"))

    # The file's bytes: chunks, zero bytes, long lines and 0x1A.
    cases.append(case("an empty file writes nothing", [INPUT], b"", 0, file=b""))
    cases.append(page_case("a last line without a line feed", [b"one\n", b"two\n", b"three"], 20, b""))
    cases.append(page_case("carriage returns and 0x1A pass unchanged",
                           [b"dos\r\n", b"ctrl-z \x1a here\r\n", b"\x1a\n", b"after\n"], 4, spaces,
                           words=(INPUT, "5")))
    cases.append(page_case("a 600-byte line is two chunks",
                           [b"a" * 3 + b"\n", b"b" * 509, b"b" * 90 + b"\n", b"c\n", b"d\n", b"e\n"],
                           4, spaces, words=(INPUT, "5")))
    cases.append(page_case("a 509-byte line and its line feed are two chunks",
                           [b"x" * 509, b"\n", b"y\n", b"z\n", b"w\n"], 4, spaces, words=(INPUT, "5")))
    cases.append(page_case("a 1,500-byte line without a line feed", [b"q" * 509] * 2 + [b"r" * 482],
                           4, spaces, words=(INPUT, "5")))
    cases.append(page_case("zero bytes hide the rest of their chunk and still count",
                           [b"\0hidden\n", b"shown\n", b"half\0hidden\n", b"\0\n", b"next\n",
                            b"\0" * 509, b"\0" * 100 + b"\n", b"y" * 508 + b"\0", b"tail\n",
                            b"end\0"],
                           4, spaces, words=(INPUT, "5")))
    cases.append(page_case("a file of zero bytes writes nothing but prompts",
                           [b"\0" * 509] * 9 + [b"\0" * 17], 4, spaces, words=(INPUT, "5")))
    # Tabs are bytes like any other, where DOS's display output would turn
    # them into spaces.
    cases.append(page_case("tabs pass unchanged", [b"ab\tcd\n", b"\t\tx\n", b"e\tf\t\tg\n"], 20,
                           b""))
    binary = bytes((n * 7 + 3) % 256 for n in range(3000))
    cases.append(case("every byte value passes", [INPUT, "32767"],
                      paged(cut_chunks(binary), 32766, b""), 0, file=binary))

    # The stream's 512-byte buffer in redirected output: 300 screenfuls of 4
    # chunks, so flushes fall inside prompts and, after 128 pauses, exactly
    # at the end of an erase line.
    many = [b"%d\n" % n for n in range(1203)]
    cases.append(page_case("prompts go out in 512-byte batches", many, 4, b" " * 300,
                           words=(INPUT, "5")))
    cases.append(page_case("quitting flushes the batch behind the prompt", many, 4, b" " * 200 + b"q",
                           words=(INPUT, "5")))
    # Empty lines and a prompt every 4: about 100 KB of prompts and erase
    # lines to 4 KB of text, more batches than a writer keeps at once.
    cases.append(page_case("prompts far outweigh the text", [b"\n"] * 4001, 4, b" " * 1000,
                           words=(INPUT, "5")))

    # The 16-bit chunk counter wraps after 65,535: the screenful across the
    # wrap is 36 chunks long.
    wrap = [b"%x\n" % n for n in range(65600)]
    cases.append(page_case("the chunk counter wraps", wrap, 20, b" " * 3300))
    # With screenfuls of 32,766 the windows of lines that are let through
    # at once run across the wrap: the prompt after it comes before chunk
    # 65,536 + 32,765, not 32,766 chunks after the last.
    cases.append(page_case("the counter wraps inside a window let through at once",
                           [b"%x\n" % n for n in range(100000)], 32766, b"   q",
                           words=(INPUT, "32767")))

    # Failures that must not pass for success.
    cases.append(case("a read error gives 255", ["/proc/self/mem"], b"", 255,
                      why_not_dos="needs a file whose read fails",
                      why_not_windows="needs a file whose read fails"))
    cases.append(case("a full standard output gives 255", [INPUT], b"", 255, file=b"text\n",
                      stdout="full"))
    cases.append(case("a closed standard output gives 255", [INPUT], b"", 255, file=b"text\n",
                      stdout="closed"))
    cases.append(case("a usage text to a full output gives 255", [], b"", 255, stdout="full"))
    cases.append(case("a closed pipe ends by SIGPIPE", [INPUT], b"", -13, file=b"text\n" * 40000,
                      stdout="broken pipe"))
    return cases


def cut_chunks(data):
    """Cuts bytes into chunks at line feeds and every 509 bytes."""
    chunks, chunk = [], bytearray()
    for byte in data:
        chunk.append(byte)
        if byte == 0x0A or len(chunk) == 509:
            chunks.append(bytes(chunk))
            chunk.clear()
    if chunk:
        chunks.append(bytes(chunk))
    return chunks
