"""Inputs given through symbolic links are read as the files they name: by every mesh
reader, the grid readers, and the programs sigmesh, sigmesh-points and sigmesh-grid."""

import os
import unittest

import numpy as np

import sigmesh
from support import KNOT, SIGMESH, SIGMESH_GRID, SIGMESH_POINTS, ScratchTest, run, uv_sphere

MESH_FORMATS = (".off", ".ply", ".obj", ".ray", ".stl", ".cat", ".ifs")
SMALL = ["-nshells", "4", "-bandwidth", "8", "-max_resolution", "32"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class LinkedInputsTest(ScratchTest):
    def links_to(self, target, extension):
        """A relative link to target, and a link to that link, both named with extension."""
        direct = self.path("direct" + extension)
        os.symlink(os.path.basename(target), direct)
        chained = self.path("chained" + extension)
        os.symlink(os.path.basename(direct), chained)
        return direct, chained

    def test_every_mesh_reader(self):
        vertices, faces = uv_sphere(nlat=4, nlon=5)
        # Floats exactly, for IFS.
        vertices = vertices.astype(np.float32).astype(np.float64)
        mesh = sigmesh.Mesh(vertices, faces)
        for extension in MESH_FORMATS:
            with self.subTest(extension):
                target = self.path("mesh" + extension)
                mesh.write(target)
                expected = sigmesh.read_mesh(target)
                for link in self.links_to(target, extension):
                    linked = sigmesh.read_mesh(link)
                    np.testing.assert_array_equal(linked.vertices, expected.vertices)
                    np.testing.assert_array_equal(linked.faces, expected.faces)
                for name in ("direct", "chained"):
                    os.remove(self.path(name + extension))
        # A VRML file, which has no writer.
        target = self.path("mesh.wrl")
        with open(target, "w") as f:
            f.write("Coordinate3 {\npoint [\n0 0 0,\n1 0 0,\n0 1 0\n]\n}\nIndexedFaceSet {\n"
                    "coordIndex [\n0, 1, 2, -1\n]\n}\n")
        for link in self.links_to(target, ".wrl"):
            np.testing.assert_array_equal(sigmesh.read_mesh(link).faces, [[0, 1, 2]])

    @unittest.skipUnless(SIGMESH, "needs the built program")
    def test_sigmesh(self):
        os.symlink(KNOT, self.path("knot.off"))
        points = self.path("points.pts")
        sigmesh.write_points(points, *sigmesh.vertex_points(sigmesh.read_mesh(KNOT)))
        os.symlink(points, self.path("link.pts"))
        cases = [([], []), (["-points", points], ["-points", self.path("link.pts")])]
        for direct_args, linked_args in cases:
            with self.subTest(args=linked_args):
                expected, linked = self.path("expected.shd"), self.path("linked.shd")
                result = run([SIGMESH, KNOT, expected] + SMALL + direct_args)
                self.assertEqual(result.returncode, 0, result.stderr)
                result = run([SIGMESH, self.path("knot.off"), linked] + SMALL + linked_args)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(read_bytes(linked), read_bytes(expected))

    @unittest.skipUnless(SIGMESH_POINTS, "needs the built points program")
    def test_sigmesh_points(self):
        os.symlink(KNOT, self.path("knot.off"))
        for args in (["-vertices"], ["-count", "50", "-seed", "7"]):
            with self.subTest(args=args):
                expected, linked = self.path("expected.pts"), self.path("linked.pts")
                self.assertEqual(run([SIGMESH_POINTS, KNOT, expected] + args).returncode, 0)
                result = run([SIGMESH_POINTS, self.path("knot.off"), linked] + args)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(read_bytes(linked), read_bytes(expected))

    @unittest.skipUnless(SIGMESH_GRID, "needs the built grid program")
    def test_sigmesh_grid_and_the_grid_readers(self):
        os.symlink(KNOT, self.path("knot.off"))
        expected, linked = self.path("expected.map"), self.path("linked.map")
        self.assertEqual(run([SIGMESH_GRID, KNOT, expected]).returncode, 0)
        result = run([SIGMESH_GRID, self.path("knot.off"), linked])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(read_bytes(linked), read_bytes(expected))
        # Each grid format, written from the map, converted back through a link to it.
        for extension in (".grd", ".dx", ".map", ".ccp4", ".mrc"):
            with self.subTest(extension):
                target = self.path("grid" + extension)
                self.assertEqual(run([SIGMESH_GRID, expected, target]).returncode, 0)
                direct_out, linked_out = self.path("from_target.grd"), self.path("from_link.grd")
                self.assertEqual(run([SIGMESH_GRID, target, direct_out]).returncode, 0)
                link = self.path("link" + extension)
                os.symlink(os.path.basename(target), link)
                result = run([SIGMESH_GRID, link, linked_out])
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(read_bytes(linked_out), read_bytes(direct_out))


if __name__ == "__main__":
    unittest.main()
