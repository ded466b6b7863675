"""One version everywhere, and the interpreter named when the package cannot load."""

import os
import subprocess
import sys
import unittest

from support import KNOT, SIGMESH, SIGMESH_POINTS, ScratchTest, run

import sigmesh

SIGMESH_GRID = os.environ.get("SIGMESH_GRID_BINARY")
VERSION = os.environ.get("SIGMESH_VERSION")
PACKAGE_PATH = os.path.dirname(os.path.dirname(sigmesh.__file__))


class VersionTest(unittest.TestCase):
    def test_every_program_and_the_module_print_the_project_version(self):
        self.assertTrue(VERSION)
        self.assertEqual(sigmesh.__version__, VERSION)
        for program, name in ((SIGMESH, "sigmesh"), (SIGMESH_POINTS, "sigmesh-points"),
                              (SIGMESH_GRID, "sigmesh-grid")):
            result = run([program, "--version"])
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (0, f"{name} {VERSION}\n", ""), program)


class MessagesTest(ScratchTest):
    def test_programs_without_files_show_usage_and_succeed(self):
        for program in (SIGMESH, SIGMESH_POINTS, SIGMESH_GRID):
            result = run([program])
            self.assertEqual((result.returncode, result.stderr), (0, ""), program)
            self.assertTrue(result.stdout.startswith("Usage: "), program)

    def test_invalid_argument_message_ends_its_line(self):
        out = self.path("out")
        for program in (SIGMESH, SIGMESH_POINTS, SIGMESH_GRID):
            result = run([program, KNOT, out, "--radius"])
            self.assertEqual((result.returncode, result.stderr),
                             (1, "Invalid program argument: --radius\n"), program)

    def test_shd_summary_as_a_module_prints_no_warning(self):
        shd = self.path("knot.shd")
        self.assertEqual(run([SIGMESH, KNOT, shd]).returncode, 0)
        result = run([sys.executable, "-m", "sigmesh.shd", shd],
                     env=dict(os.environ, PYTHONWARNINGS="default"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")


class InterpreterTest(unittest.TestCase):
    def import_with(self, flags):
        env = dict(os.environ, PYTHONPATH=PACKAGE_PATH)
        return subprocess.run([sys.executable, *flags, "-c", "import sigmesh"], env=env,
                              capture_output=True, text=True, timeout=60)

    def test_import_without_numpy_names_the_interpreter_and_the_package(self):
        # -S leaves out the system's site directories, where Debian's numpy lives: what an
        # interpreter without numpy sees.
        result = self.import_with(["-S"])
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(f"{sys.executable} (Python", result.stderr)
        self.assertIn("/usr/bin/python3", result.stderr)
        self.assertIn("python3-numpy", result.stderr)

    def test_import_succeeds_with_the_system_interpreter(self):
        self.assertEqual(self.import_with([]).returncode, 0)


class OptionalModulesTest(unittest.TestCase):
    def test_a_missing_module_names_the_debian_package(self):
        from sigmesh._optional import require

        with self.assertRaises(ImportError) as raised:
            require("sigmesh_no_such_module.part", "python3-no-such", "sigmesh.example")
        message = str(raised.exception)
        for part in ("sigmesh.example needs sigmesh_no_such_module", sys.executable,
                     "apt-get install python3-no-such", "/usr/bin/python3"):
            self.assertIn(part, message)
        self.assertIs(require("numpy", "python3-numpy", "sigmesh"), sys.modules["numpy"])


if __name__ == "__main__":
    unittest.main()
