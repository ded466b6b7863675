"""The sigmesh-points program: its files, its statuses and its place before sigmesh -points."""

import os
import resource
import signal
import subprocess
import unittest

import numpy as np

import sigmesh
from support import (KNOT, SIGMESH, SIGMESH_POINTS, ScratchTest, needs_programs, read_bytes, run,
                     shd_records)


def records(positions, normals):
    return np.hstack([positions, normals]).astype("<f4").tobytes()


@needs_programs
class PointsCommandTest(ScratchTest):
    def test_files_hold_what_the_module_gives(self):
        mesh = sigmesh.read_mesh(KNOT)
        cases = [
            (["-count", "250", "-seed", "9"], sigmesh.sample_surface(mesh, 250, seed=9)),
            (["-seed", "18446744073709551615", "-count", "3"],
             sigmesh.sample_surface(mesh, 3, seed=2**64 - 1)),
            ([], sigmesh.sample_surface(mesh, 1000, seed=0)),
            (["-vertices"], sigmesh.vertex_points(mesh)),
        ]
        for args, (positions, normals) in cases:
            with self.subTest(args=args):
                out = self.path("points.bin")
                result = run([SIGMESH_POINTS, KNOT, out] + args)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
                self.assertEqual(read_bytes(out), records(positions, normals))

    def test_pipes_into_sigmesh(self):
        shd = self.path("out.shd")
        command = (f"'{SIGMESH_POINTS}' '{KNOT}' /dev/stdout -count 40 -seed 3 | '{SIGMESH}' "
                   f"'{KNOT}' '{shd}' -points /dev/stdin -header -nshells 4 -bandwidth 4")
        result = subprocess.run(command, shell=True, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        positions, normals = sigmesh.sample_surface(sigmesh.read_mesh(KNOT), 40, seed=3)
        written = sigmesh.read_shd(shd)
        np.testing.assert_array_equal(written.positions, positions)
        np.testing.assert_array_equal(written.normals, normals)
        self.assertEqual(shd_records(shd, 40).shape, (40, 4))

    def test_statuses_and_messages(self):
        flat = self.path("flat.off")
        sigmesh.Mesh([[0, 0, 0], [1, 0, 0], [2, 0, 0]], [[0, 1, 2]]).write(flat)
        out = self.path("points.bin")
        usage = "Usage: sigmesh-points meshfile pointsfile [-count n | -vertices] [-seed s]\n"
        cases = [
            ([], 0, usage, ""),
            ([KNOT], 0, usage, ""),
            ([KNOT, out, "-count", "0"], 1, "", "Invalid number of points: 0 (use 1 to 2147483647)\n"),
            ([KNOT, out, "-count", "2147483648"], 1, "", "Invalid number of points: 2147483648 "
             "(use 1 to 2147483647)\n"),
            ([KNOT, out, "-seed", "-1"], 1, "", "Invalid seed: -1 (use 0 to 18446744073709551615)\n"),
            ([KNOT, out, "-seed", "18446744073709551616"], 1, "",
             "Invalid seed: 18446744073709551616 (use 0 to 18446744073709551615)\n"),
            ([KNOT, out, "-vertices", "-count", "5"], 1, "", "Use either -count or -vertices, not both\n"),
            *[([KNOT, out, option, text], 1, "",
               f'Invalid value for {option}: "{text}" is not an integer\n')
              for option, text in [("-count", "1e3"), ("-count", "3x"), ("-count", "12.5"),
                                   ("-count", ""), ("-seed", "abc"), ("-seed", "0x10"),
                                   ("-seed", ""), ("-seed", "12abc"), ("-seed", "1 ")]],
            ([KNOT, out, "-count", "99999999999999999999"], 1, "",
             "Invalid number of points: 99999999999999999999 (use 1 to 2147483647)\n"),
            ([KNOT, out, "-points"], 1, "", "Invalid program argument: -points\n"),
            ([KNOT, out, "extra"], 1, "", "Invalid program argument: extra\n"),
            ([KNOT, out, "-count"], 1, "", "Missing value for program argument: -count\n"),
            (["-vertices", KNOT], 255, "", "You did not specify a points file.\n"),
            (["-count", "5", "-vertices"], 255, "", "You did not specify a mesh file.\n"),
            ([flat, out], 255, "", f"Mesh has no surface area: {flat}\n"),
            ([KNOT, self.path("missing/points.bin")], 255, "",
             f"Unable to open points file {self.path('missing/points.bin')}: No such file or "
             "directory\n"),
            ([KNOT, "/dev/full"], 255, "", "Unable to write points file /dev/full: No space left on "
             "device\n"),
        ]
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                result = run([SIGMESH_POINTS] + args)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (status, stdout, stderr))
        self.assertFalse(os.path.exists(out))
        result = run([SIGMESH_POINTS, "--help"])
        self.assertEqual(result.returncode, 0)
        self.assertIn("-vertices", result.stdout)

    def test_a_mesh_that_cannot_be_read_ends_with_255(self):
        empty = self.path("empty.off")
        open(empty, "w").close()
        result = run([SIGMESH_POINTS, empty, self.path("points.bin")])
        self.assertEqual((result.returncode, result.stderr), (255, f"Mesh has no faces: {empty}\n"))
        result = run([SIGMESH_POINTS, self.path("missing.off"), self.path("points.bin")])
        self.assertEqual(result.returncode, 255)
        self.assertNotIn("Mesh has no faces", result.stderr)

    def test_a_failed_write_leaves_the_previous_file(self):
        # Past the file-size limit a write fails, as on a full disk; a partial file would be
        # read by sigmesh as a shorter set of points.
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (10000, 10000))

        for previous in (None, b"earlier points"):
            with self.subTest(previous=previous):
                out = self.path("points.bin")
                if previous:
                    with open(out, "wb") as f:
                        f.write(previous)
                result = subprocess.run([SIGMESH_POINTS, KNOT, out, "-count", "100000"],
                                        preexec_fn=limit, capture_output=True, text=True,
                                        timeout=60)
                self.assertEqual(result.returncode, 255)
                self.assertIn(f"Unable to write points file {out}: File too large", result.stderr)
                self.assertEqual(read_bytes(out) if previous else os.path.exists(out),
                                 previous or False)
                self.assertEqual(os.listdir(self.dir), ["points.bin"] if previous else [])

    def test_a_replaced_file_keeps_its_mode_and_the_mesh_is_never_overwritten(self):
        out = self.path("points.bin")
        with open(out, "wb") as f:
            f.write(b"old")
        os.chmod(out, 0o640)
        self.assertEqual(run([SIGMESH_POINTS, KNOT, out, "-count", "2"]).returncode, 0)
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o640)
        self.assertEqual(len(read_bytes(out)), 48)

        mesh = self.path("knot.off")
        with open(KNOT, "rb") as f, open(mesh, "wb") as g:
            g.write(f.read())
        os.symlink(mesh, self.path("link.bin"))
        for target in (mesh, self.path("link.bin")):
            with self.subTest(target=target):
                result = run([SIGMESH_POINTS, mesh, target])
                self.assertEqual((result.returncode, result.stderr), (1, f"The points file {target} "
                                 f"is the mesh file {mesh}: refusing to overwrite an input\n"))
                self.assertEqual(read_bytes(mesh), read_bytes(KNOT))


if __name__ == "__main__":
    unittest.main()
