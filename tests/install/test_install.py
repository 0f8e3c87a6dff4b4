# SPDX-License-Identifier: MIT
"""The man page, the install rules and the Debian package:
python3 test_install.py SOURCE_DIR BUILD_DIR

Outside CI (VORLE_CI unset) a check whose tool is missing is skipped; in CI
it fails.
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from testing import PROMPT, need_tool as need  # noqa: E402

SOURCE = BUILD = None
TIME_LIMIT = 120


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=TIME_LIMIT, **kwargs)


def builds_dos_program():
    return os.path.exists(os.path.join(BUILD, "VORLE.COM"))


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


class ManPage(unittest.TestCase):
    page = property(lambda self: os.path.join(SOURCE, "man", "vorle.1"))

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
        for section in ["NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS", "EXAMPLES"]:
            self.assertIn(section, headings)


class Install(unittest.TestCase):
    def test_install_puts_each_file_in_place_and_the_command_runs(self):
        with tempfile.TemporaryDirectory() as prefix:
            done = run(["cmake", "--install", BUILD, "--prefix", prefix])
            self.assertEqual(done.returncode, 0, done.stderr)
            program = os.path.join(prefix, "bin", "vorle")
            self.assertTrue(os.access(program, os.X_OK))
            self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "man", "man1", "vorle.1")))
            if builds_dos_program():
                with open(os.path.join(prefix, "share", "vorle", "VORLE.COM"), "rb") as f, \
                        open(os.path.join(BUILD, "VORLE.COM"), "rb") as g:
                    self.assertEqual(f.read(), g.read())
            Paging().check(self, program)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need("dpkg-deb")
        cls.folder = tempfile.TemporaryDirectory()
        done = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                    "-B", cls.folder.name], cwd=cls.folder.name)
        if done.returncode != 0:
            cls.folder.cleanup()
            raise AssertionError("cpack failed: %s" % done.stdout.decode(errors="replace"))
        packages = [name for name in os.listdir(cls.folder.name) if name.endswith(".deb")]
        cls.package = os.path.join(cls.folder.name, packages[0])

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_contents(self):
        listing = run(["dpkg-deb", "-c", self.package]).stdout.decode()
        paths = [line.split()[-1] for line in listing.splitlines()]
        expected = ["./usr/bin/vorle", "./usr/share/man/man1/vorle.1"]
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
        self.assertNotEqual(field("Maintainer"), "")
        description = field("Description").splitlines()
        self.assertIn("pager", description[0])
        self.assertGreater(len(description), 3, "the description has a body")
        info = run(["dpkg-deb", "-I", self.package])
        self.assertEqual(info.returncode, 0)

    def test_the_packaged_command_runs(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(run(["dpkg-deb", "-x", self.package, root]).returncode, 0)
            Paging().check(self, os.path.join(root, "usr", "bin", "vorle"))


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
