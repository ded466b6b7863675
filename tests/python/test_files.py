"""The package's file helpers: SHD files (read_shd, write_shd) and points files."""

import unittest

import numpy as np

import sigmesh
from support import KNOT, SIGMESH, ScratchTest, read_bytes, run

HEADER = {"descriptor_type": 1, "radius": 2.5, "radius_scale": 1.5, "nshells": 3, "bandwidth": 2,
          "sigma": 2.0}


class ShdFileTest(ScratchTest):
    @unittest.skipUnless(SIGMESH, "needs the built program")
    def test_files_of_the_program_are_written_back_byte_for_byte(self):
        points = self.path("points.bin")
        positions, normals = sigmesh.sample_surface(sigmesh.read_mesh(KNOT), 5, seed=1)
        sigmesh.write_points(points, positions, normals)
        for args in (["-header", "-sig", "1"], ["-sig", "3"]):
            with self.subTest(args=args):
                shd, copy = self.path("out.shd"), self.path("copy.shd")
                result = run([SIGMESH, KNOT, shd, "-points", points, "-nshells", "4",
                              "-bandwidth", "4"] + args)
                self.assertEqual(result.returncode, 0, result.stderr)
                read = sigmesh.read_shd(shd)
                self.assertEqual(read.descriptors.shape, (5, 16 if "-header" in args else 128))
                sigmesh.write_shd(copy, read.descriptors, read.header, read.positions,
                                  read.normals)
                self.assertEqual(read_bytes(copy), read_bytes(shd))

    def test_header_fields_and_zero_normals(self):
        path = self.path("out.shd")
        descriptors = np.arange(12, dtype=np.float64).reshape(2, 6)
        sigmesh.write_shd(path, descriptors, HEADER, positions=[[1, 2, 3], [4, 5, 6]])
        read = sigmesh.read_shd(path)
        self.assertEqual(read.header, dict(HEADER, magic=0xFAC6804F, npoints=2))
        np.testing.assert_array_equal(read.normals, np.zeros((2, 3)))
        np.testing.assert_array_equal(read.descriptors, descriptors)
        self.assertEqual(len(read_bytes(path)), 76 + 2 * 24 + 2 * (4 + 6 * 4))

    def test_inconsistent_arguments_are_refused(self):
        six = np.zeros((2, 6))
        cases = [
            ("one-dimensional descriptors", (np.zeros(6),), "descriptors must be a real 2D array"),
            ("rows of the wrong length", (np.zeros((2, 5)), HEADER, np.zeros((2, 3))),
             "descriptors of 5 values for a header that gives 6"),
            ("header without positions", (six, HEADER), "a header needs the positions"),
            ("header without a field", (six, {"nshells": 3}, np.zeros((2, 3))),
             "header lacks descriptor_type, radius"),
            ("header of another count", (six, dict(HEADER, npoints=3), np.zeros((2, 3))),
             "header names 3 points for 2 descriptors"),
            ("positions of the wrong count", (six, HEADER, np.zeros((3, 3))),
             "positions must be a real array of shape (2, 3)"),
            ("positions without header", (six, None, np.zeros((2, 3))),
             "positions and normals are written only with a header"),
            ("invalid type", (six, dict(HEADER, descriptor_type=4), np.zeros((2, 3))),
             "Invalid descriptor type: 4"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    sigmesh.write_shd(self.path("bad.shd"), *args)
                self.assertIn(message, str(raised.exception))


class PointsFileTest(ScratchTest):
    def test_round_trip_in_single_precision(self):
        path = self.path("points.bin")
        positions = np.array([[0.1, 0.2, 0.3], [1, 2, 3]])
        sigmesh.write_points(path, positions, [[0, 0, 1], [1, 0, 0]])
        read_positions, read_normals = sigmesh.read_points(path)
        self.assertEqual(read_positions.dtype, np.float32)
        np.testing.assert_array_equal(read_positions, positions.astype(np.float32))
        np.testing.assert_array_equal(read_normals, [[0, 0, 1], [1, 0, 0]])
        # Without normals they are zero; a short last record is ignored, as the program does.
        sigmesh.write_points(path, positions)
        with open(path, "ab") as f:
            f.write(b"\0" * 23)
        read_positions, read_normals = sigmesh.read_points(path)
        self.assertEqual(read_positions.shape, (2, 3))
        np.testing.assert_array_equal(read_normals, np.zeros((2, 3)))

    def test_bad_points_are_refused(self):
        one = [[1, 2, 3]]
        cases = [
            ("no points", (np.zeros((0, 3)),), "positions must hold at least one point"),
            ("two columns", ([[1, 2]],), "positions must have shape (n, 3), not (1, 2)"),
            ("text", ([["a", "b", "c"]],), "positions must hold real numbers"),
            ("NaN position", ([[0, 0, 0], [1, np.nan, 0]],), "Point 1 of positions is not finite"),
            ("NaN normal", (one, [[np.nan, 0, 0]]), "Point 0 of normals is not finite"),
            ("beyond single precision", ([[1e300, 0, 0]],), "Point 0 does not fit single precision"),
            ("normals of another count", (one, [[0, 0, 1]] * 2), "2 normals for 1 positions"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    sigmesh.write_points(self.path("bad.bin"), *args)
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
