"""CCP4 maps against an independent reader and writer (mrcfile): maps that mrcfile writes are
read by sigmesh-grid with the same values, axes and cell, and maps that sigmesh-grid writes
are read by mrcfile the same way. OpenDX text, parsed here, carries the grids in between."""

import io
import os
import unittest

import mrcfile
import numpy as np
from support import ScratchTest, run as run_program

BINARY = os.environ.get("SIGMESH_GRID_BINARY", "build/sigmesh-grid")
ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def run(*args):
    result = run_program([BINARY, *args])
    if result.returncode != 0:
        raise AssertionError(f"sigmesh-grid {' '.join(args)}: {result.returncode}\n{result.stderr}")
    return result


def read_dx(path):
    """Counts, origin, delta rows and the values as an array indexed [x, y, z]."""
    with open(path) as f:
        lines = [line.split() for line in f]
    header = [line for line in lines if line and line[0] != "#"]
    counts = [int(v) for v in header[0][5:8]]
    origin = [float(v) for v in header[1][1:4]]
    deltas = [[float(v) for v in header[2 + d][1:4]] for d in range(3)]
    start = next(i for i, line in enumerate(header) if line[:2] == ["object", "3"]) + 1
    values = [float(v) for line in header[start:] for v in line if v != "end"]
    return counts, origin, deltas, np.array(values).reshape(counts)


def write_dx(path, values, origin, spacing):
    nx, ny, nz = values.shape
    with open(path, "w") as f:
        f.write(f"# written by hand\nobject 1 class gridpositions counts {nx} {ny} {nz}\n")
        f.write("origin %r %r %r\n" % tuple(origin))
        for d in range(3):
            row = [0.0, 0.0, 0.0]
            row[d] = spacing[d]
            f.write("delta %r %r %r\n" % tuple(row))
        f.write(f"object 2 class gridconnections counts {nx} {ny} {nz}\n")
        f.write(f"object 3 class array type double rank 0 items {values.size} data follows\n")
        for v in values.reshape(-1):  # z fastest
            f.write("%r\n" % float(v))


class GridFileTest(ScratchTest):
    def setUp(self):
        super().setUp()
        self.random = np.random.default_rng(7)

    def test_maps_written_by_mrcfile_are_read_with_their_values_and_cell(self):
        # mrcfile's data are indexed [section, row, column] = [z, y, x].
        data = self.random.uniform(-50, 50, size=(4, 5, 6)).astype(np.float32)
        for name in ("density.mrc", "density.map", "density.ccp4"):
            with mrcfile.new(self.path(name), overwrite=True) as m:
                m.set_data(data)
                m.voxel_size = (0.5, 1.25, 2.0)
                m.header.origin = (3.0, -2.0, 1.5)
            run(self.path(name), self.path("out.dx"))
            counts, origin, deltas, values = read_dx(self.path("out.dx"))
            self.assertEqual(counts, [6, 5, 4])
            np.testing.assert_array_equal(values, data.transpose(2, 1, 0))
            np.testing.assert_allclose(origin, [3.0, -2.0, 1.5], rtol=0, atol=1e-12)
            np.testing.assert_allclose(deltas, np.diag([0.5, 1.25, 2.0]), rtol=1e-12, atol=0)

    def test_axis_order_and_start_indices_of_mrcfile_maps(self):
        # Columns along z, rows along y, sections along x; the first sample placed by the
        # start indices, since the ORIGIN words are 0.
        data = self.random.uniform(0, 1, size=(7, 3, 2)).astype(np.float32)
        with mrcfile.new(self.path("axes.mrc")) as m:
            m.set_data(data)
            m.header.mapc, m.header.mapr, m.header.maps = 3, 2, 1
            m.header.mx, m.header.my, m.header.mz = 7, 3, 2
            m.header.cella = (14.0, 3.0, 1.0)  # voxels 2, 1 and 0.5 along x, y, z
            m.header.nxstart, m.header.nystart, m.header.nzstart = 4, 0, -2  # columns, rows, sections
        run(self.path("axes.mrc"), self.path("axes.dx"))
        counts, origin, deltas, values = read_dx(self.path("axes.dx"))
        self.assertEqual(counts, [7, 3, 2])
        # Sample (x, y, z) is file value (column z, row y, section x) = data[x, y, z].
        np.testing.assert_array_equal(values, data)
        np.testing.assert_allclose(origin, [-2 * 2.0, 0.0, 4 * 0.5], atol=1e-12)
        np.testing.assert_allclose(deltas, np.diag([2.0, 1.0, 0.5]), rtol=1e-12)

    def test_maps_without_a_cell_keep_grid_units(self):
        data = np.arange(8, dtype=np.float32).reshape(2, 2, 2)
        with mrcfile.new(self.path("plain.mrc")) as m:
            m.set_data(data)
        run(self.path("plain.mrc"), self.path("plain.dx"))
        counts, origin, deltas, values = read_dx(self.path("plain.dx"))
        np.testing.assert_array_equal(values, data.transpose(2, 1, 0))
        self.assertEqual(origin, [0.0, 0.0, 0.0])
        np.testing.assert_array_equal(deltas, np.eye(3))

    def test_maps_written_here_are_read_by_mrcfile(self):
        values = self.random.uniform(-1e3, 1e3, size=(5, 3, 4))  # [x, y, z]
        origin, spacing = (-1.5, 2.25, 10.0), (0.75, 0.75, 0.75)
        write_dx(self.path("field.dx"), values, origin, spacing)
        for name in ("field.map", "field.mrc", "field.ccp4"):
            run(self.path("field.dx"), self.path(name))
            self.assertTrue(mrcfile.validate(self.path(name), print_file=io.StringIO()))
            with mrcfile.open(self.path(name), permissive=False) as m:
                self.assertEqual(m.data.shape, (4, 3, 5))
                self.assertEqual((int(m.header.mapc), int(m.header.mapr), int(m.header.maps)), (1, 2, 3))
                np.testing.assert_array_equal(m.data, values.astype(np.float32).transpose(2, 1, 0))
                np.testing.assert_allclose(
                    [m.voxel_size.x, m.voxel_size.y, m.voxel_size.z], spacing, rtol=1e-6)
                np.testing.assert_allclose(
                    [m.header.origin.x, m.header.origin.y, m.header.origin.z], origin, rtol=1e-6)
                self.assertAlmostEqual(float(m.header.dmin), values.min(), delta=1e-3)
                self.assertAlmostEqual(float(m.header.dmax), values.max(), delta=1e-3)

    def test_distance_grid_of_a_mesh_opens_as_a_map(self):
        mesh = os.path.join(ROOT, "examples", "knot.off")
        run(mesh, self.path("knot.map"), "-nshells", "8")
        run(mesh, self.path("knot_distances.map"), "-nshells", "8", "-distances")
        with mrcfile.open(self.path("knot.map"), permissive=False) as m, \
                mrcfile.open(self.path("knot_distances.map"), permissive=False) as d:
            squared = m.data.astype(np.float64)
            # Squared distances in voxels: whole numbers, 0 on the surface.
            self.assertEqual(squared.min(), 0)
            np.testing.assert_array_equal(squared, np.round(squared))
            voxel = float(m.voxel_size.x)
            self.assertGreater(voxel, 0)
            self.assertEqual(float(m.voxel_size.y), voxel)
            np.testing.assert_allclose(d.data, np.sqrt(squared) * voxel, rtol=1e-6)


if __name__ == "__main__":
    unittest.main()
