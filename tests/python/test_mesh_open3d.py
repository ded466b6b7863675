"""Mesh files as another reader sees them: Open3D reads what sigmesh writes with the same
positions, and sigmesh reads the file variants that Open3D reads as Open3D does."""

import os
import unittest

import numpy as np
import open3d as o3d

import sigmesh
from support import ScratchTest

o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)

# A strip of triangles at survey coordinates: millions of units, millimetres that matter.
SURVEY = np.array([[4000000.456 + 0.731 * i, 5000000.789 + 0.917 * j, 123.456789 + 0.01 * i * j]
                   for j in range(3) for i in range(3)])
STRIP = np.array([[3 * j + i, 3 * j + i + 1, 3 * j + i + 4] for j in range(2) for i in range(2)] +
                 [[3 * j + i, 3 * j + i + 4, 3 * j + i + 3] for j in range(2) for i in range(2)])


def open3d_mesh(path):
    mesh = o3d.io.read_triangle_mesh(path)
    return np.asarray(mesh.vertices), np.asarray(mesh.triangles)


class WrittenFilesTest(ScratchTest):
    def check_format(self, vertices, extension, expected):
        path = self.path("mesh" + extension)
        sigmesh.Mesh(vertices, STRIP).write(path)
        positions, triangles = open3d_mesh(path)
        # Open3D renumbers the vertices of some formats and welds STL corners: compare the
        # corners of each face.
        self.assertEqual(len(triangles), len(STRIP), extension)
        np.testing.assert_array_equal(positions[triangles], expected[STRIP], err_msg=extension)

    def test_open3d_reads_the_same_positions(self):
        # Floats exactly: every format and every reader keeps them.
        floats = SURVEY.astype(np.float32).astype(np.float64) / 1024
        for extension in (".off", ".ply", ".obj", ".stl"):
            with self.subTest(extension=extension, coordinates="floats"):
                self.check_format(floats, extension, floats)
        # Survey coordinates: PLY holds them as doubles, which Open3D reads as they are; its
        # OFF, OBJ and STL readers keep floats, which must be the floats nearest ours.
        for extension in (".off", ".ply", ".obj", ".stl"):
            expected = SURVEY if extension == ".ply" else SURVEY.astype(np.float32)
            with self.subTest(extension=extension, coordinates="survey"):
                self.check_format(SURVEY, extension, expected.astype(np.float64))

    def test_ply_declares_floats_only_when_they_hold_every_coordinate(self):
        for vertices, declared in ((SURVEY, "double"), (np.round(SURVEY), "float")):
            path = self.path("typed.ply")
            sigmesh.Mesh(vertices, STRIP).write(path)
            with open(path, "rb") as f:
                header = f.read().split(b"end_header")[0].decode()
            self.assertIn(f"property {declared} x\n", header)
            np.testing.assert_array_equal(sigmesh.read_mesh(path).vertices, vertices)


DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "mesh")


class FileVariantsTest(unittest.TestCase):
    def test_variants_read_as_open3d_reads_them(self):
        # A PLY face list named vertex_index (with the type names float32, uint8 and int32)
        # and an OBJ file of negative indices in every corner form.
        for name in ("vertex_index.ply", "relative_indices.obj"):
            with self.subTest(name):
                path = os.path.join(DATA, name)
                positions, triangles = open3d_mesh(path)
                mesh = sigmesh.read_mesh(path)
                self.assertEqual(len(mesh.faces), 12)
                self.assertEqual(len(triangles), 12)
                np.testing.assert_array_equal(mesh.vertices[mesh.faces], positions[triangles])
                # Both are closed cubes: every edge has two faces.
                edges = np.sort(mesh.faces[:, [0, 1, 1, 2, 2, 0]].reshape(-1, 2), axis=1)
                _, counts = np.unique(edges, axis=0, return_counts=True)
                self.assertTrue((counts == 2).all(), name)


if __name__ == "__main__":
    unittest.main()
