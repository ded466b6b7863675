"""The package's file writers (write_shd, write_points, Mesh.write, the PLY of
sigmesh.similar, the picture of sigmesh.plot and the batch manifest) replace a file only with a whole new one, as the
programs do."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import sigmesh
from sigmesh.plot import plot
from sigmesh.similar import write_ply
from support import uv_sphere

POSITIONS = np.arange(12, dtype=np.float64).reshape(4, 3)
HEADER = {"descriptor_type": 1, "radius": 2.0, "radius_scale": 1.0, "nshells": 2,
          "bandwidth": 2, "sigma": 1.0}


def write_shd(path, rows=4):
    sigmesh.write_shd(path, np.ones((rows, 4), np.float32), HEADER, np.zeros((rows, 3)))


def write_points(path, rows=4):
    sigmesh.write_points(path, np.arange(3 * rows, dtype=np.float64).reshape(rows, 3))


def write_colored(path, rows=4):
    write_ply(path, np.zeros((rows, 3)), np.zeros((rows, 3), np.uint8), np.zeros(rows))


def write_picture(path, rows=4):
    plot(sigmesh.ShdFile(None, None, None, np.arange(8 * rows, dtype=np.float32).reshape(rows, 8)),
         path, descriptor_type=0, nshells=8)


def write_mesh(path, rows=4):
    sigmesh.Mesh(*uv_sphere(nlat=max(3, rows // 100), nlon=100)).write(path)


# The file each writer writes, and the writer, called with a path and a number of rows.
WRITERS = {"out.shd": write_shd, "points.bin": write_points, "similar.ply": write_colored,
           "mesh.off": write_mesh, "plot.png": write_picture}


class WrittenWholeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def assertOnly(self, *names):
        self.assertEqual(sorted(os.listdir(self.folder.name)), sorted(names))

    def test_a_file_is_replaced_not_rewritten(self):
        for name, write in WRITERS.items():
            with self.subTest(name):
                target, old = self.path(name), self.path(name + ".old")
                with open(target, "wb") as f:
                    f.write(b"previous")
                os.chmod(target, 0o640)
                os.link(target, old)  # a reader's view of the previous file
                write(target)
                with open(old, "rb") as f:
                    self.assertEqual(f.read(), b"previous")
                self.assertNotEqual(os.stat(target).st_ino, os.stat(old).st_ino)
                self.assertGreater(os.path.getsize(target), len(b"previous"))
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
                os.unlink(old)
                os.unlink(target)
                self.assertOnly()

    def test_a_new_file_gets_the_mode_of_a_plain_create(self):
        previous = os.umask(0o027)
        self.addCleanup(os.umask, previous)
        for name, write in WRITERS.items():
            with self.subTest(name):
                write(self.path(name))
                self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), 0o640)
        self.assertOnly(*WRITERS)

    def test_through_a_symbolic_link_the_file_it_names_is_replaced(self):
        os.mkdir(self.path("data"))
        for name, write in WRITERS.items():
            with self.subTest(name):
                target, link = self.path(os.path.join("data", name)), self.path("link-" + name)
                with open(target, "wb") as f:
                    f.write(b"previous")
                os.symlink(os.path.join("data", name), link)
                write(link)
                self.assertTrue(os.path.islink(link))
                self.assertGreater(os.path.getsize(target), len(b"previous"))
        self.assertOnly("data", *("link-" + name for name in WRITERS))
        self.assertEqual(sorted(os.listdir(self.path("data"))), sorted(WRITERS))

    def test_devices_are_written_directly(self):
        for name, write in WRITERS.items():
            if name not in ("mesh.off", "plot.png"):  # they take the format from the name
                with self.subTest(name):
                    write(os.devnull)  # a temporary file beside it could not even be made

    def test_a_write_that_fails_keeps_the_previous_file(self):
        # A file-size limit fails the write of the new file midway (Python ignores SIGXFSZ).
        script = ("import resource, sys\n"
                  f"sys.path[:0] = {sys.path!r}\n"
                  "import test_written_whole as t\n"
                  "resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))\n"
                  "try:\n"
                  "    t.WRITERS[sys.argv[1]](sys.argv[2], 10000)\n"
                  "except (OSError, RuntimeError) as error:\n"
                  "    sys.exit(f'failed: {error}')\n")
        for name in WRITERS:
            with self.subTest(name):
                target = self.path(name)
                with open(target, "wb") as f:
                    f.write(b"previous")
                done = subprocess.run([sys.executable, "-c", script, name, target],
                                      cwd=os.path.dirname(__file__), capture_output=True,
                                      text=True)
                self.assertIn("failed:", done.stderr)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), b"previous")
        self.assertOnly(*WRITERS)

    def test_a_mesh_writer_failure_names_the_path_given(self):
        mesh = sigmesh.Mesh(*uv_sphere())
        for name in ("mesh.wrl", os.path.join("missing", "mesh.off")):
            with self.subTest(name):
                with self.assertRaises(RuntimeError) as raised:
                    mesh.write(self.path(name))
                self.assertIn(f"Unable to write mesh file: {self.path(name)}",
                              str(raised.exception))
        self.assertOnly()


class InputsTest(unittest.TestCase):
    """The picture commands refuse an output that is one of their inputs, as the programs do."""

    def test_an_output_that_is_an_input_is_refused_and_the_input_kept(self):
        import contextlib
        import io

        from sigmesh import plot as plot_command
        from sigmesh import similar as similar_command

        with tempfile.TemporaryDirectory() as folder:
            mesh, shd = os.path.join(folder, "m.off"), os.path.join(folder, "m.shd")
            write_mesh(mesh)
            write_shd(shd)
            os.symlink("m.shd", os.path.join(folder, "link.png"))
            link = os.path.join(folder, "link.png")
            cases = [
                (plot_command.main, [shd, "-o", shd], "SHD", shd),
                (plot_command.main, [shd, "-o", link], "SHD", shd),
                (similar_command.main, [mesh, shd, "0", "-o", mesh], "mesh", mesh),
                (similar_command.main, [mesh, shd, "0", "-o", link], "SHD", shd),
            ]
            for main, argv, kind, victim in cases:
                with self.subTest(argv):
                    with open(victim, "rb") as f:
                        before = f.read()
                    errors = io.StringIO()
                    with contextlib.redirect_stderr(errors):
                        self.assertEqual(main(argv), 1)
                    self.assertIn(f"The output {argv[-1]} is the {kind} file {victim}: refusing "
                                  "to overwrite an input", errors.getvalue())
                    with open(victim, "rb") as f:
                        self.assertEqual(f.read(), before)


class ManifestTest(unittest.TestCase):
    def test_rewritten_manifest_keeps_its_mode_and_leaves_no_temporary(self):
        from sigmesh.batch import _Manifest

        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "manifest.jsonl")
            with open(path, "w") as f:  # a cut line and a repeated name: the file is rewritten
                f.write('{"output": "a.shd", "n": 1}\n{"output": "a.shd", "n": 2}\n{"outp')
            os.chmod(path, 0o600)
            old = os.path.join(folder, "old")
            os.link(path, old)
            manifest = _Manifest(path)
            manifest.file.close()
            with open(path) as f:
                self.assertEqual(f.read(), '{"output": "a.shd", "n": 2}\n')
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            self.assertNotEqual(os.stat(path).st_ino, os.stat(old).st_ino)
            self.assertEqual(sorted(os.listdir(folder)), ["manifest.jsonl", "old"])


if __name__ == "__main__":
    unittest.main()
