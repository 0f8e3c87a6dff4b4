# SPDX-License-Identifier: MIT
"""The man page, the install rules, the Debian package and the DOS and
Windows bundles: python3 test_install.py SOURCE_DIR BUILD_DIR [CLASS...]

CTest runs each group of cases that needs a tool of its own as a test of
its own, named by its classes. The package and the bundles are made by the
build's release target, once: by CTest before the tests that read them
(which it tells by VORLE_RELEASE_MADE), or by the first case that needs
one.

Outside CI (VORLE_CI unset) a check whose tool is missing is skipped; in CI
it fails.
"""
import fnmatch
import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import testing  # noqa: E402
from emulators import run_batch_in_dosbox, wine_prefix  # noqa: E402
from testing import PROMPT, need_tool as need  # noqa: E402

SOURCE = BUILD = None
TIME_LIMIT = 120


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=TIME_LIMIT, **kwargs)


def builds_dos_program():
    return os.path.exists(os.path.join(BUILD, "VORLE.COM"))


def builds_windows_program():
    return os.path.exists(os.path.join(BUILD, "windows", "vorle.exe"))


def project_version():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)


RELEASE_MADE = bool(os.environ.get("VORLE_RELEASE_MADE"))


def release(name):
    """The path of an artefact of the release target, which is made once:
    by CTest's release test before this one (VORLE_RELEASE_MADE set), or
    here."""
    global RELEASE_MADE
    path = os.path.join(BUILD, "release", name.replace("VERSION", project_version()))
    if not RELEASE_MADE:
        RELEASE_MADE = True
        done = run(["cmake", "--build", BUILD, "--target", "release"])
        if done.returncode != 0:
            raise AssertionError("the release target failed:\n%s\n%s" % (
                done.stdout.decode()[-2000:], done.stderr.decode()[-2000:]))
    if not os.path.exists(path):
        raise AssertionError("the release made no %s" % name)
    return path


def first_screenful_and_prompt(text):
    """What paging text shows with the default size before the first prompt,
    and the prompt, when the keys are a q (its lines are under 509 bytes)."""
    return b"".join(text.splitlines(keepends=True)[:19]) + PROMPT


class Paging:
    """Pages a 25-line file with the program at path: one screenful, then q."""

    def check(self, test, program):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "notes.txt")
            with open(path, "wb") as f:
                f.write(b"".join(b"note %d\n" % n for n in range(1, 26)))
            done = run([program, path], input=b"xq")
        expected = b"".join(b"note %d\n" % n for n in range(1, 20)) + PROMPT
        test.assertEqual(done.stdout, expected)
        test.assertEqual(done.returncode, 0)


def source_files():
    """The files of the source tree, as paths relative to it, but for what
    .gitignore leaves out (build folders, caches) and git's own folder: the
    tree as a checkout or a source archive holds it."""
    with open(os.path.join(SOURCE, ".gitignore")) as f:
        ignored = [line.strip() for line in f if line.strip() and not line.startswith("#")]

    def is_ignored(path, is_folder):
        name = os.path.basename(path)
        for pattern in ignored:
            if pattern.endswith("/") and not is_folder:
                continue
            pattern = pattern.rstrip("/")
            if fnmatch.fnmatch(path if pattern.startswith("/") else name, pattern.lstrip("/")):
                return True
        return False

    found = []
    for folder, folders, files in os.walk(SOURCE):
        relative = os.path.relpath(folder, SOURCE)
        inside = "" if relative == "." else relative + "/"
        folders[:] = [name for name in folders if name != ".git"
                      and not is_ignored(inside + name, True)
                      and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))]
        found += [inside + name for name in files if not is_ignored(inside + name, False)]
    return sorted(found)


class Readme(unittest.TestCase):
    def test_its_layout_names_every_file_of_the_tree(self):
        tracked = source_files()
        self.assertIn("tests/install/test_install.py", tracked)
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        layout = readme[readme.index("## Layout"):readme.index("## Building")]
        def named(path):
            # A header goes with its source of the same name, as the layout
            # says; the fuzzer's seeds are named as their folder.
            name = os.path.basename(path)
            return "/corpus/" in path or name in layout or (
                name.endswith(".hpp") and name[:-len(".hpp")] + ".cpp" in layout)
        missing = [path for path in tracked if not named(path)]
        self.assertEqual(missing, [], "README.md's layout does not name these")


class ManPage(unittest.TestCase):
    page = property(lambda self: os.path.join(BUILD, "vorle.1"))

    def test_groff_renders_it_without_warnings(self):
        done = run([need("groff"), "-man", "-ww", "-z", self.page])
        self.assertEqual((done.returncode, done.stderr), (0, b""))

    def test_mandoc_finds_nothing_to_lint(self):
        done = run([need("mandoc"), "-Tlint", self.page])
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, b""))

    def test_it_has_the_usual_sections(self):
        with open(self.page) as f:
            headings = [line.split(None, 1)[1].strip().strip('"') for line in f
                        if line.startswith(".SH ")]
        for section in ["NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS", "EXAMPLES",
                        "THE DOS PROGRAM", "THE WINDOWS PROGRAM"]:
            self.assertIn(section, headings)

    def test_it_names_the_project_version(self):
        with open(self.page) as f:
            title = next(line for line in f if line.startswith(".TH "))
        self.assertIn('"vorle %s"' % project_version(), title)

    def test_the_examples_render_as_written(self):
        with open(self.page) as f:
            source = f.read()
        commands = re.findall(r"^\.EX\n(.*?)\n\.EE$", source, re.M | re.S)
        self.assertGreaterEqual(len(commands), 3)
        rendered = run([need("groff"), "-man", "-Tutf8", "-P-cbou", "-rLL=200n", self.page],
                       env=dict(os.environ, LC_ALL="C.UTF-8")).stdout.decode()
        shown = [line.strip() for line in rendered.splitlines()]
        for command in commands:
            # The roff escapes of the source, as they look on the page.
            written = command.replace("\\(aq", "'").replace("\\-", "-")
            self.assertIn(written, shown)
        self.assertIn("printf '  q' | vorle build.log > first-pages.txt", shown)


class Install(unittest.TestCase):
    def test_install_puts_each_file_in_place_and_the_command_runs(self):
        with tempfile.TemporaryDirectory() as prefix:
            done = run(["cmake", "--install", BUILD, "--prefix", prefix])
            self.assertEqual(done.returncode, 0, done.stderr)
            program = os.path.join(prefix, "bin", "vorle")
            self.assertTrue(os.access(program, os.X_OK))
            with gzip.open(os.path.join(prefix, "share", "man", "man1", "vorle.1.gz")) as f, \
                    open(os.path.join(BUILD, "vorle.1"), "rb") as g:
                self.assertEqual(f.read(), g.read())
            self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "doc", "vorle",
                                                        "copyright")))
            if builds_dos_program():
                with open(os.path.join(prefix, "share", "vorle", "VORLE.COM"), "rb") as f, \
                        open(os.path.join(BUILD, "VORLE.COM"), "rb") as g:
                    self.assertEqual(f.read(), g.read())
            Paging().check(self, program)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The release makes the package with dpkg-dev's dpkg-shlibdeps and
        # file; the cases read it with dpkg-deb.
        for tool in ("dpkg-shlibdeps", "file", "dpkg-deb"):
            need(tool)
        architecture = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
        cls.package = release("vorle_VERSION_%s.deb" % architecture)

    def test_contents(self):
        listing = run(["dpkg-deb", "-c", self.package]).stdout.decode()
        paths = [line.split()[-1] for line in listing.splitlines()]
        expected = ["./usr/bin/vorle", "./usr/share/man/man1/vorle.1.gz",
                    "./usr/share/doc/vorle/copyright", "./usr/share/doc/vorle/changelog.gz"]
        if builds_dos_program():
            expected.append("./usr/share/vorle/VORLE.COM")
        for path in expected:
            self.assertIn(path, paths)
        self.assertEqual([p for p in paths if not p.endswith("/") and p not in expected], [])

    def test_control_fields(self):
        def field(name):
            return run(["dpkg-deb", "-f", self.package, name]).stdout.decode().strip()
        self.assertEqual(field("Package"), "vorle")
        self.assertRegex(field("Version"), r"^\d+\.\d+\.\d+$")
        self.assertEqual(field("Architecture"),
                         run(["dpkg", "--print-architecture"]).stdout.decode().strip())
        self.assertEqual(field("Section"), "utils")
        self.assertRegex(field("Depends"), r"\blibc6\b")
        self.assertRegex(field("Maintainer"), r"^[^<>]+ <[^@<>]+@[^@<>]+\.[a-z]+>$")
        self.assertNotIn("localhost", field("Maintainer"))
        description = field("Description").splitlines()
        self.assertIn("pager", description[0])
        self.assertGreater(len(description), 3, "the description has a body")
        info = run(["dpkg-deb", "-I", self.package])
        self.assertEqual(info.returncode, 0)

    def test_lintian_finds_no_error_or_warning(self):
        # lintian leaves caches in TMPDIR: a folder of the test's own.
        with tempfile.TemporaryDirectory() as folder:
            done = run([need("lintian"), "--no-tag-display-limit", self.package],
                       env=dict(os.environ, TMPDIR=folder))
        problems = [line for line in done.stdout.decode().splitlines()
                    if line.startswith(("E:", "W:"))]
        self.assertEqual(problems, [])
        self.assertEqual(done.returncode, 0, done.stdout.decode() + done.stderr.decode())

    def test_the_packaged_command_runs(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(run(["dpkg-deb", "-x", self.package, root]).returncode, 0)
            Paging().check(self, os.path.join(root, "usr", "bin", "vorle"))


def dos_text_problems(name, data):
    """What keeps data from being DOS text: CR LF line ends, plain ASCII, at
    most 79 columns."""
    problems = []
    if not data.endswith(b"\r\n") or data.replace(b"\r\n", b"").count(b"\n") or \
            data.replace(b"\r\n", b"").count(b"\r"):
        problems.append("%s: not CR LF lines" % name)
    if any(byte > 0x7E or (byte < 0x20 and byte not in b"\r\n") for byte in data):
        problems.append("%s: not plain ASCII" % name)
    if any(len(line) > 79 for line in data.split(b"\r\n")):
        problems.append("%s: a line over 79 columns" % name)
    return problems


class DosBundleCase(unittest.TestCase):
    """A case that reads the DOS bundle of the release."""

    @classmethod
    def setUpClass(cls):
        if not builds_dos_program():
            raise unittest.SkipTest("the build makes no DOS program")
        cls.bundle = zipfile.ZipFile(release("vorle-VERSION-dos.zip"))

    @classmethod
    def tearDownClass(cls):
        cls.bundle.close()


class DosBundle(DosBundleCase):
    def test_it_holds_the_program_its_documents_and_its_entry_in_8_3_names(self):
        names = sorted(self.bundle.namelist())
        self.assertEqual(names, ["APPINFO/VORLE.LSM", "BIN/VORLE.COM", "DOC/VORLE/LICENSE.TXT",
                                 "DOC/VORLE/VORLE.TXT"])
        for name in names:
            for part in name.split("/"):
                self.assertRegex(part, r"^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$")
        with open(os.path.join(BUILD, "VORLE.COM"), "rb") as f:
            self.assertEqual(self.bundle.read("BIN/VORLE.COM"), f.read())

    def test_its_texts_are_dos_text(self):
        for name in ["DOC/VORLE/VORLE.TXT", "DOC/VORLE/LICENSE.TXT", "APPINFO/VORLE.LSM"]:
            self.assertEqual(dos_text_problems(name, self.bundle.read(name)), [])

    def test_its_document_speaks_to_dos_users(self):
        document = " ".join(self.bundle.read("DOC/VORLE/VORLE.TXT").decode().split())
        for said in ["C:\\BIN\\VORLE.COM", "SET PATH=", "VORLE README.TXT 25",
                     "VORLE BIG.TXT < KEYS.TXT > OUT.TXT", "IF ERRORLEVEL", "ANSI.SYS", "NANSI",
                     "DOSBox", "PgDn", "Alt+D", "< NUL"]:
            self.assertIn(said, document)
        # Nothing of the Unix manual's: its paths, its shell, its sections.
        for unsaid in ["share/vorle", "printf", "cat(1)", "atoi", "User Commands"]:
            self.assertNotIn(unsaid, document)
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            cache = f.read()
        # Open Watcom builds it where it is found, unless turned off.
        processor = ("an 8086" if "VORLE_WATCOM_WPP:FILEPATH=/" in cache and
                     "VORLE_DOS_WATCOM:BOOL=OFF" not in cache else "a 386")
        self.assertIn("on %s or later" % processor, document)

    def test_its_entry_has_the_usual_fields(self):
        entry = self.bundle.read("APPINFO/VORLE.LSM").decode().split("\r\n")
        self.assertEqual((entry[0], [line for line in entry if line][-1]), ("Begin3", "End"))
        fields = dict(line.split(":", 1) for line in entry if re.match(r"^[A-Z][a-z-]+:", line))
        self.assertEqual(fields["Version"].strip(), project_version())
        self.assertRegex(fields["Entered-date"].strip(), r"^\d{4}-\d{2}-\d{2}$")
        self.assertEqual(fields["Platforms"].strip(), "DOS")
        self.assertEqual(fields["Copying-policy"].strip(), "MIT")
        self.assertEqual(fields["Primary-site"].strip(), "")
        for name in ["Title", "Description", "Keywords", "Author"]:
            self.assertNotEqual(fields[name].strip(), "", name)



class DosBundleInDosbox(DosBundleCase):
    def test_the_bundled_program_pages_its_manual_in_dosbox(self):
        dosbox = need("dosbox")
        with tempfile.TemporaryDirectory() as drive:
            self.bundle.extractall(drive)
            with open(os.path.join(drive, "KEYS.TXT"), "wb") as f:
                f.write(b"q")
            run_batch_in_dosbox(dosbox, drive, [r"BIN\VORLE.COM DOC\VORLE\VORLE.TXT < KEYS.TXT > OUT.TXT"],
                                TIME_LIMIT)
            with open(os.path.join(drive, "OUT.TXT"), "rb") as f:
                shown = f.read()
        self.assertEqual(shown, first_screenful_and_prompt(self.bundle.read("DOC/VORLE/VORLE.TXT")))


def program_manifest(program):
    """The manifest that Windows reads from a program's resources: resource
    1 of type RT_MANIFEST (24), found through its PE section table and its
    resource directory."""
    def number(at, size):
        return int.from_bytes(program[at:at + size], "little")

    header = number(0x3C, 4)
    assert program[header:header + 4] == b"PE\0\0", "not a PE program"
    sections = header + 24 + number(header + 20, 2)
    for n in range(number(header + 6, 2)):
        at = sections + 40 * n
        if program[at:at + 8].rstrip(b"\0") == b".rsrc":
            address, start = number(at + 12, 4), number(at + 20, 4)
            break
    else:
        raise AssertionError("the program has no resources")

    def entry(directory, wanted):
        """The offset, within the resources, that directory's entry wanted
        (a number, or None for the first) leads to."""
        at = start + directory
        count = number(at + 12, 2) + number(at + 14, 2)
        for n in range(count):
            name, target = number(at + 16 + 8 * n, 4), number(at + 20 + 8 * n, 4)
            if wanted is None or name == wanted:
                return target & 0x7FFFFFFF
        raise AssertionError("no resource %s" % wanted)

    language = entry(entry(entry(0, 24), 1), None)
    data = start + language
    offset = number(data, 4) - address + start
    return program[offset:offset + number(data + 4, 4)]


class WindowsBundleCase(unittest.TestCase):
    """A case that reads the Windows bundle of the release."""

    @classmethod
    def setUpClass(cls):
        if not builds_windows_program():
            raise unittest.SkipTest("the build makes no Windows program")
        cls.bundle = zipfile.ZipFile(release("vorle-VERSION-win64.zip"))

    @classmethod
    def tearDownClass(cls):
        cls.bundle.close()


class WindowsBundle(WindowsBundleCase):
    def test_it_holds_the_program_and_its_texts_with_cr_lf(self):
        self.assertEqual(sorted(self.bundle.namelist()), ["LICENSE.txt", "README.txt", "vorle.exe"])
        for name in ["LICENSE.txt", "README.txt"]:
            data = self.bundle.read(name)
            self.assertTrue(data.endswith(b"\r\n"), name)
            self.assertEqual(data.replace(b"\r\n", b"").count(b"\n"), 0, name)
        # The release's program has no symbols: a sixth of the build's size.
        built = os.path.getsize(os.path.join(BUILD, "windows", "vorle.exe"))
        self.assertLess(len(self.bundle.read("vorle.exe")), built // 3)

    def test_its_document_speaks_to_windows_users(self):
        document = " ".join(self.bundle.read("README.txt").decode().split())
        for said in ["vorle notes.txt 30", "set PATH=%PATH%;C:\\Tools",
                     "SetEnvironmentVariable", "%ERRORLEVEL%", "$LASTEXITCODE",
                     "vorle big.txt < keys.txt > out.txt", "type keys.txt | vorle big.txt"]:
            self.assertIn(said, document)
        for unsaid in ["apt-get", "cmake", "```", "## "]:
            self.assertNotIn(unsaid, document)



    def test_the_program_opts_in_to_long_paths(self):
        manifest = ElementTree.fromstring(program_manifest(self.bundle.read("vorle.exe")))
        aware = manifest.find("./{urn:schemas-microsoft-com:asm.v3}application/"
                              "{urn:schemas-microsoft-com:asm.v3}windowsSettings/"
                              "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
                              "longPathAware")
        self.assertIsNotNone(aware, "no longPathAware in the manifest")
        self.assertEqual(aware.text.strip(), "true")


class WindowsBundleUnderWine(WindowsBundleCase):
    def test_the_bundled_program_pages_its_readme_under_wine(self):
        wine = need("wine")
        with tempfile.TemporaryDirectory() as folder, wine_prefix():
            self.bundle.extractall(folder)
            done = run([wine, os.path.join(folder, "vorle.exe"), "README.txt"], cwd=folder,
                       input=b"q")
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, first_screenful_and_prompt(self.bundle.read("README.txt")))


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    BUILD = os.path.abspath(sys.argv.pop(1))
    testing.run_suite()
