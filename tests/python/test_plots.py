"""python3 -m sigmesh.plot and python3 -m sigmesh.similar on small runs of the program."""

import contextlib
import io
import os
import sys
import unittest

import numpy as np
from PIL import Image

import sigmesh
from sigmesh import plot, similar
from support import KNOT, SIGMESH, ScratchTest, read_bytes, run, uv_sphere

SMALL = ["-nshells", "4", "-bandwidth", "4"]


def read_ply(path):
    """The header lines and the vertex and face records of a PLY file of sigmesh.similar."""
    data = read_bytes(path)
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii").splitlines()
    counts = {line.split()[1]: int(line.split()[2]) for line in header if line.startswith("element")}
    xyz = "<f8" if "property double x" in header else "<f4"
    vertex = np.dtype([("xyz", xyz, 3), ("rgb", "u1", 3), ("quality", "<f4")])
    vertices = np.frombuffer(data, vertex, counts["vertex"], end)
    face = np.dtype([("n", "u1"), ("corners", "<i4", 3)])
    faces = np.frombuffer(data, face, counts["face"], end + vertex.itemsize * counts["vertex"])
    return header, vertices, faces


@unittest.skipUnless(SIGMESH, "needs the built program")
class PlotTest(ScratchTest):
    def shd(self, name, *args):
        path = self.path(name)
        result = run([SIGMESH, KNOT, path] + SMALL + list(args))
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def expect_png(self, path, size):
        with Image.open(path) as image:
            self.assertEqual((image.format, image.size), ("PNG", size))
            pixels = np.asarray(image.convert("L"))
        self.assertGreater(pixels.std(), 10)  # something is drawn, not a blank page

    def test_one_point_of_every_type(self):
        for descriptor_type in range(4):
            with self.subTest(type=descriptor_type):
                shd = self.shd(f"type{descriptor_type}.shd", "-sig", str(descriptor_type))
                # Without header the layout is given on the command line.
                self.assertEqual(plot.main([shd, "--nshells", "4", "--bandwidth", "4"]), 0)
                self.expect_png(shd[:-4] + ".png", (700, 500))

    def test_many_points_from_the_command_line(self):
        points = self.path("points.bin")
        mesh = sigmesh.read_mesh(KNOT)
        sigmesh.write_points(points, *sigmesh.sample_surface(mesh, 30, seed=4))
        shd = self.shd("many.shd", "-points", points, "-header", "-sig", "1")
        out = self.path("many.png")
        result = run([sys.executable, "-m", "sigmesh.plot", shd, "-o", out, "--matrix-points", "10"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.expect_png(out, (1200, 520))

    def test_rows_that_fit_no_layout_are_refused(self):
        shd = self.shd("one.shd")
        stderr = io.StringIO()
        with contextlib.redirect_stderr(stderr):
            self.assertEqual(plot.main([shd, "-o", self.path("x.png")]), 1)
        self.assertIn("rows of 4 values are no descriptor of type 0 to 3 with 32 shells",
                      stderr.getvalue())
        self.assertFalse(os.path.exists(self.path("x.png")))


class PcaTest(unittest.TestCase):
    def test_points_on_a_line_embed_on_the_first_axis(self):
        direction = np.arange(1, 7, dtype=np.float64)
        rows = np.outer(np.arange(5), direction) + 3
        coords, shares = plot.pca(rows)
        np.testing.assert_allclose(np.abs(np.diff(coords[:, 0])), np.linalg.norm(direction))
        np.testing.assert_allclose(coords[:, 1], 0, atol=1e-9)
        self.assertAlmostEqual(shares[0], 1.0)

    def test_distance_matrix(self):
        rows = np.array([[0, 0], [3, 4], [6, 8]], dtype=np.float32)
        np.testing.assert_allclose(plot.distance_matrix(rows), [[0, 5, 10], [5, 0, 5], [10, 5, 0]])


@unittest.skipUnless(SIGMESH, "needs the built program")
class SimilarTest(ScratchTest):
    def test_vertices_coloured_by_the_distance_to_the_chosen_point(self):
        vertices, faces = uv_sphere(nlat=5, nlon=6, lumps=0.3)
        mesh_path, points = self.path("lumpy.off"), self.path("points.bin")
        mesh = sigmesh.Mesh(vertices, faces)
        mesh.write(mesh_path)
        mesh = sigmesh.read_mesh(mesh_path)
        sigmesh.write_points(points, *sigmesh.vertex_points(mesh))
        shd = self.path("lumpy.shd")
        result = run([SIGMESH, mesh_path, shd, "-points", points] + SMALL)
        self.assertEqual(result.returncode, 0, result.stderr)

        out = self.path("similar.ply")
        self.assertEqual(similar.main([mesh_path, shd, "7", "-o", out, "--points", points]), 0)
        header, ply_vertices, ply_faces = read_ply(out)
        self.assertIn("property uchar red", header)
        # The lumpy radii are no floats: the positions are written as doubles, exactly.
        self.assertIn("property double x", header)
        np.testing.assert_array_equal(ply_vertices["xyz"], mesh.vertices)
        np.testing.assert_array_equal(ply_faces["corners"], mesh.faces)
        descriptors = sigmesh.read_shd(shd).descriptors.astype(np.float64)
        distances = np.linalg.norm(descriptors - descriptors[7], axis=1)
        np.testing.assert_allclose(ply_vertices["quality"], distances, rtol=1e-6)
        # Nearest in yellow, farthest in dark purple.
        rgb = ply_vertices["rgb"].astype(int)
        self.assertGreater(rgb[7, 0] + rgb[7, 1], 400)
        self.assertLess(rgb[np.argmax(distances)].sum(), 200)
        # The library reads the picture as a mesh.
        np.testing.assert_array_equal(sigmesh.read_mesh(out).faces, mesh.faces)

    def test_points_from_the_header_or_nowhere(self):
        points = self.path("points.bin")
        sigmesh.write_points(points, *sigmesh.sample_surface(sigmesh.read_mesh(KNOT), 12, seed=1))
        with_header = self.path("header.shd")
        result = run([SIGMESH, KNOT, with_header, "-points", points, "-header"] + SMALL)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = self.path("cloud.ply")
        self.assertEqual(similar.main([KNOT, with_header, "0", "-o", out, "--cloud"]), 0)
        _, ply_vertices, ply_faces = read_ply(out)
        np.testing.assert_array_equal(ply_vertices["xyz"], sigmesh.read_points(points)[0])
        self.assertEqual(len(ply_faces), 0)

        without_header = self.path("bare.shd")
        result = run([SIGMESH, KNOT, without_header, "-points", points] + SMALL)
        self.assertEqual(result.returncode, 0, result.stderr)
        for args, message in (([without_header, "0"], "has no header with the points"),
                              ([with_header, "12"], "point index 12 is not in 0 to 11")):
            stderr = io.StringIO()
            with contextlib.redirect_stderr(stderr):
                self.assertEqual(similar.main([KNOT] + args + ["-o", out]), 1)
            self.assertIn(message, stderr.getvalue())


if __name__ == "__main__":
    unittest.main()
