"""sample_surface and vertex_points, checked against geometry computed here with numpy."""

import concurrent.futures
import unittest

import numpy as np
from scipy import stats

import sigmesh
from support import KNOT, face_geometry, locate_on_faces, mesh_size, uv_sphere


class SampleSurfaceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.vertices, cls.faces = uv_sphere(nlat=6, nlon=8, lumps=0.4, seed=3)
        cls.mesh = sigmesh.Mesh(cls.vertices, cls.faces)
        cls.areas, cls.normals = face_geometry(cls.vertices, cls.faces)

    def locate(self, positions):
        tolerance = 1e-5 * mesh_size(self.vertices)
        face, distance, on = locate_on_faces(positions, self.vertices, self.faces, tolerance)
        self.assertTrue((face >= 0).all(), f"{np.sum(face < 0)} points off the surface")
        self.assertLess(distance.max(), tolerance)
        return face, on

    def test_points_lie_on_the_surface_with_their_face_normals(self):
        positions, normals = sigmesh.sample_surface(self.mesh, 3000, seed=11)
        self.assertEqual(positions.shape, (3000, 3))
        self.assertEqual(positions.dtype, np.float32)
        self.assertEqual(normals.dtype, np.float32)
        _, on = self.locate(positions)
        # Near an edge a point lies on two faces within the tolerance: one has its normal.
        matches = np.abs(normals[:, None, :] - self.normals[None]).max(axis=2) < 1e-6
        self.assertTrue((matches & on).any(axis=1).all())

    def test_counts_per_face_follow_the_areas(self):
        positions, _ = sigmesh.sample_surface(self.mesh, 20000, seed=5)
        counts = np.bincount(self.locate(positions)[0], minlength=len(self.faces))
        expected = len(positions) * self.areas / self.areas.sum()
        self.assertGreater(stats.chisquare(counts, expected).pvalue, 1e-3)
        # The same counts are far from what equal shares per face would give: the test can fail.
        equal = np.full(len(self.faces), len(positions) / len(self.faces))
        self.assertLess(stats.chisquare(counts, equal).pvalue, 1e-9)

    def test_within_a_face_points_are_uniform(self):
        # On one triangle of a mesh, the share of points nearer corner 0 than a quarter of the
        # way to the opposite edge is the area share 1/16 of that corner's small triangle.
        mesh = sigmesh.Mesh([[0, 0, 0], [4, 0, 0], [0, 1, 0]], [[0, 1, 2]])
        positions, _ = sigmesh.sample_surface(mesh, 16000, seed=2)
        near = positions[:, 0] / 4 + positions[:, 1] < 0.25
        self.assertGreater(stats.binomtest(int(near.sum()), len(near), 1 / 16).pvalue, 1e-3)

    def test_the_same_seed_gives_the_same_points(self):
        first = sigmesh.sample_surface(self.mesh, 500, seed=2**64 - 1)
        again = sigmesh.sample_surface(self.mesh, 500, seed=2**64 - 1)
        other = sigmesh.sample_surface(self.mesh, 500, seed=np.int64(7))
        np.testing.assert_array_equal(first[0], again[0])
        np.testing.assert_array_equal(first[1], again[1])
        self.assertFalse(np.array_equal(first[0], other[0]))
        # A longer run begins with the points of the shorter one.
        np.testing.assert_array_equal(sigmesh.sample_surface(self.mesh, 100, seed=7)[0],
                                      other[0][:100])

    def test_threads_sample_at_once(self):
        mesh = sigmesh.read_mesh(KNOT)
        serial = [sigmesh.sample_surface(mesh, 20000, seed=s)[0] for s in range(8)]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            parallel = list(pool.map(lambda s: sigmesh.sample_surface(mesh, 20000, seed=s)[0],
                                     range(8)))
        for a, b in zip(serial, parallel):
            np.testing.assert_array_equal(a, b)

    def test_zero_points_and_bad_arguments(self):
        positions, normals = sigmesh.sample_surface(self.mesh, 0)
        self.assertEqual(positions.shape, (0, 3))
        self.assertEqual(normals.shape, (0, 3))
        flat = sigmesh.Mesh([[0, 0, 0], [1, 0, 0], [2, 0, 0]], [[0, 1, 2]])
        cases = [
            ((self.mesh, -1), ValueError, "count must be 0 to 2147483647, not -1"),
            ((self.mesh, 2**31), ValueError, "count must be 0 to 2147483647"),
            ((self.mesh, 2.5), TypeError, "count must be an integer, not float"),
            ((self.mesh, 5, -1), ValueError, "seed must be 0 to 2**64 - 1, not -1"),
            ((self.mesh, 5, 2**64), ValueError, "seed must be 0 to 2**64 - 1"),
            ((self.mesh, 5, "1"), TypeError, "seed must be an integer, not str"),
            ((flat, 5), ValueError, "Mesh has no surface area"),
            (("mesh.off", 5), TypeError, ""),
        ]
        for args, error, message in cases:
            with self.subTest(args=args[1:]):
                with self.assertRaises(error) as raised:
                    sigmesh.sample_surface(*args)
                self.assertIn(message, str(raised.exception))


class VertexPointsTest(unittest.TestCase):
    def test_vertices_with_the_normalized_sum_of_their_face_normals(self):
        vertices, faces = uv_sphere(lumps=0.2)
        vertices = np.vstack([vertices, [[5, 5, 5]]])  # a vertex without faces
        positions, normals = sigmesh.vertex_points(sigmesh.Mesh(vertices, faces))
        self.assertEqual(positions.dtype, np.float32)
        np.testing.assert_array_equal(positions, vertices.astype(np.float32))
        _, face_normals = face_geometry(vertices, faces)
        expected = np.zeros_like(vertices)
        for k in range(3):
            np.add.at(expected, faces[:, k], face_normals)
        expected[:-1] /= np.linalg.norm(expected[:-1], axis=1)[:, None]
        np.testing.assert_allclose(normals, expected, atol=1e-6)
        np.testing.assert_array_equal(normals[-1], [0, 0, 0])


if __name__ == "__main__":
    unittest.main()
