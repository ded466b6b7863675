"""match, align_points, describe_spots and register, checked against scipy and known motions."""

import os
import sys
import unittest
import warnings

import numpy as np
from scipy.spatial import cKDTree
from scipy.spatial.distance import cdist
from scipy.spatial.transform import Rotation

import sigmesh
from sigmesh.registration import _ransac
from support import KNOT, ScratchTest, run

# Debian's hnswlib frees an array made with new[] by delete, which the sanitizer runtime
# (preloaded for the sanitized module) stops the process for; its graph is tested without it.
GRAPH_METHODS = ("kdtree",) if "asan" in os.environ.get("LD_PRELOAD", "") else ("kdtree", "hnsw")


def motion(seed, shift=3.0):
    matrix = np.eye(4)
    matrix[:3, :3] = Rotation.random(random_state=seed).as_matrix()
    matrix[:3, 3] = np.random.default_rng(seed).uniform(-shift, shift, 3)
    return matrix


def turned_copy(mesh, matrix, seed=0):
    """The mesh moved by the matrix, with its vertices and faces in another order."""
    rng = np.random.default_rng(seed)
    order = rng.permutation(len(mesh.vertices))
    vertices = (mesh.vertices @ matrix[:3, :3].T + matrix[:3, 3])[order]
    faces = np.argsort(order)[mesh.faces][rng.permutation(len(mesh.faces))]
    return sigmesh.Mesh(vertices, faces)


class MatchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rng = np.random.default_rng(4)
        cls.b = rng.normal(size=(300, 12)).astype(np.float32)
        cls.a = (cls.b[rng.permutation(300)[:200]] + rng.normal(0, 0.3, (200, 12))).astype(
            np.float32)
        cls.distances = cdist(cls.a.astype(np.float64), cls.b.astype(np.float64))

    def test_filters_keep_what_brute_force_says(self):
        order = np.argsort(self.distances, axis=1)
        nearest = order[:, 0]
        back = np.argmin(self.distances, axis=0)
        rows = np.arange(len(self.a))
        first, second = self.distances[rows, order[:, 0]], self.distances[rows, order[:, 1]]
        cases = [
            (dict(mutual=False), np.ones(len(rows), bool)),
            (dict(mutual=True), back[nearest] == rows),
            (dict(mutual=False, ratio=0.8), first < 0.8 * second),
            (dict(mutual=True, ratio=0.6), (back[nearest] == rows) & (first < 0.6 * second)),
            (dict(mutual=False, max_distance=np.median(first)), first < np.median(first)),
        ]
        for method in GRAPH_METHODS:
            for options, keep in cases:
                with self.subTest(method=method, **options):
                    pairs, distances = sigmesh.match(self.a, self.b, method=method, **options)
                    np.testing.assert_array_equal(pairs[:, 0], rows[keep])
                    np.testing.assert_array_equal(pairs[:, 1], nearest[keep])
                    np.testing.assert_allclose(distances, first[keep], rtol=1e-4)

    def test_bad_input_is_refused_with_a_reason(self):
        nan = self.a.copy()
        nan[7, 3] = np.nan
        cases = [
            ((self.a, self.b[:, :8]), {},
             "different lengths: 12 values per row in descriptors_a, 8"),
            ((self.a[:0], self.b), {}, "descriptors_a is empty"),
            ((self.a, self.b[:0]), {}, "descriptors_b is empty"),
            ((nan, self.b), {}, "Row 7 of descriptors_a is not finite"),
            ((self.a[0], self.b), {}, "must have shape (n, d)"),
            ((self.a, self.b), {"ratio": 1.5}, "ratio must lie in (0, 1]"),
            ((self.a, self.b), {"method": "brute"}, "Unknown method"),
        ]
        for arguments, options, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(ValueError) as caught:
                    sigmesh.match(*arguments, **options)
                self.assertIn(message, str(caught.exception))

    def test_one_row_sets_match(self):
        pairs, distances = sigmesh.match(self.a[:1], self.b[:1], ratio=0.8)
        np.testing.assert_array_equal(pairs, [[0, 0]])


class AlignPointsTest(unittest.TestCase):
    def test_recovers_a_known_motion(self):
        points = np.random.default_rng(1).normal(size=(40, 3))
        truth = motion(2)
        moved = points @ truth[:3, :3].T + truth[:3, 3]
        matrix, rms = sigmesh.align_points(moved, points)
        np.testing.assert_allclose(matrix, truth, atol=1e-9)
        self.assertLess(rms, 1e-9)
        # Weights that drop a corrupted pair give the motion back.
        corrupted = moved.copy()
        corrupted[0] += 5.0
        weights = np.ones(40)
        weights[0] = 0.0
        matrix, _ = sigmesh.align_points(corrupted, points, weights)
        np.testing.assert_allclose(matrix, truth, atol=1e-9)

    def test_degenerate_sets_are_refused(self):
        line = np.outer(np.arange(5.0), [1.0, 2.0, 3.0])
        square = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], float)
        bad = square.copy()
        bad[2, 1] = np.inf
        cases = [
            ((square[:2], square[:2]), "2 corresponding points: a rigid motion needs at least"),
            ((line, line), "collinear"),
            ((square, square[:3]), "4 target points for 3 moving points"),
            ((square, bad), "Point 2 of moving is not finite"),
            ((square, square, np.zeros(4)), "weights must be 4 finite non-negative values"),
        ]
        for arguments, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(ValueError) as caught:
                    sigmesh.align_points(*arguments)
                self.assertIn(message, str(caught.exception))

    def test_ransac_refuses_collinear_spots(self):
        line = np.outer(np.linspace(0, 1, 20), [1.0, 0.5, 0.0])
        with self.assertRaises(ValueError) as caught:
            _ransac(line, line + 1.0, 100, 0.1, np.random.default_rng(0), 1.0)
        self.assertIn("collinear", str(caught.exception))


class DescribeSpotsTest(unittest.TestCase):
    def test_spots_are_described_on_grids_that_are_never_capped(self):
        mesh = sigmesh.read_mesh(KNOT)
        points, normals = sigmesh.sample_surface(mesh, 200, seed=2)
        options = dict(radius=1.2, descriptor=1, nshells=8, bandwidth=8, normalize=1)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            capped = sigmesh.describe(mesh, points, max_resolution=48, **options)
            self.assertIn("so types 0 and 1 depend on the mesh's pose", str(caught[0].message))
            tiled = sigmesh.describe_spots(mesh, points, normals, max_resolution=48, **options)
            self.assertEqual(len(caught), 1)
        # Spots that fit one grid get the values of one uncapped run, in their order.
        whole = sigmesh.describe(mesh, points, max_resolution=512, **options)
        self.assertEqual(sigmesh.describe_spots(mesh, points, max_resolution=512,
                                                **options).tobytes(), whole.tobytes())
        # In tiles every value stays close to that run's (only the grids' origins differ),
        # much closer than under the cap, whose coarser voxels change every value.
        self.assertLess(np.median(np.linalg.norm(tiled - whole, axis=1)),
                        0.3 * np.median(np.linalg.norm(capped - whole, axis=1)))

    def test_too_small_a_resolution_is_refused(self):
        mesh = sigmesh.read_mesh(KNOT)
        with self.assertRaises(ValueError) as caught:
            sigmesh.describe_spots(mesh, [[0, 0, 0]], radius=1.0, nshells=16, max_resolution=40)
        self.assertIn("use at least 43", str(caught.exception))


class SmoothedTest(unittest.TestCase):
    def test_smoothing_takes_noise_off_a_copy(self):
        from support import uv_sphere
        vertices, faces = uv_sphere(nlat=16, nlon=24)
        noisy = vertices * np.random.default_rng(1).uniform(0.97, 1.03, (len(vertices), 1))
        mesh = sigmesh.Mesh(noisy, faces)
        clean = sigmesh.Mesh(vertices, faces)
        # The noise is what tells the noisy mesh from the clean one smoothed alike.
        noise = [np.std(mesh.smoothed(k).vertices - clean.smoothed(k).vertices) for k in (0, 1, 3)]
        self.assertEqual(noise[0], np.std(noisy - vertices))
        self.assertLess(noise[1], 0.7 * noise[0])
        self.assertLess(noise[2], noise[1])
        np.testing.assert_array_equal(mesh.smoothed(3).faces, faces)
        np.testing.assert_array_equal(mesh.vertices, noisy)
        for steps, error in ((-1, ValueError), (1001, ValueError), (1.5, TypeError)):
            with self.subTest(steps=steps):
                with self.assertRaises(error):
                    mesh.smoothed(steps)


class KnotPairTest(ScratchTest):
    """The knot and a turned copy of it."""

    @classmethod
    def setUpClass(cls):
        cls.knot = sigmesh.read_mesh(KNOT)
        cls.truth = motion(7)
        cls.turned = turned_copy(cls.knot, cls.truth, seed=3)
        cls.size = sigmesh.spots.shape_size(cls.knot)


class RegisterTest(KnotPairTest):

    def assert_fits(self, matrix, source, target):
        # The knot has symmetries, so the fit is judged by the surfaces, not by the truth.
        moved = source.vertices @ matrix[:3, :3].T + matrix[:3, 3]
        gaps, _ = cKDTree(target.vertices).query(moved)
        self.assertLess(np.max(gaps), 1e-3 * self.size)

    def test_turned_knot_is_registered_the_same_on_every_run(self):
        options = dict(radius=0.1 * self.size, spots=400, seed=3)
        first = sigmesh.register(self.knot, self.turned, **options)
        self.assert_fits(first.matrix, self.knot, self.turned)
        self.assertTrue(np.isfinite(first.matrix).all())
        self.assertGreater(first.inlier_share, 0.95)
        self.assertLess(first.residual, 1e-3 * self.size)
        again = sigmesh.register(self.knot, self.turned, threads=1, **options)
        # Rows of 512 values are matched on the graph, whose build must repeat too.
        if "hnsw" not in GRAPH_METHODS:
            return
        long_rows = [sigmesh.register(self.knot, self.turned, nshells=32, bandwidth=16,
                                      threads=threads, **options).matrix.tobytes()
                     for threads in (0, 1)]
        self.assertEqual(long_rows[0], long_rows[1])
        smoothed = sigmesh.register(self.knot, self.turned, smooth=2, **options)
        self.assert_fits(smoothed.matrix, self.knot, self.turned)
        self.assertEqual(first.matrix.tobytes(), again.matrix.tobytes())
        self.assertEqual(len(first.inliers), len(first.source_spots))

    def test_bad_input_gives_an_error_not_a_matrix(self):
        cases = [
            (dict(descriptor=2), ValueError, "changes when the shape turns"),
            (dict(radius=float("nan")), ValueError, "Invalid radius"),
            (dict(spots=2), ValueError, "spots must be at least 3"),
            (dict(smooth=-2), ValueError, "smooth must be 0 to 1000"),
            (dict(spots=40, ratio=0.05), RuntimeError, "a rigid motion needs at least three"),
        ]
        for options, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    sigmesh.register(self.knot, self.turned, **options)
                self.assertIn(message, str(caught.exception))
        # An (N, 3) array is a cloud now; what is neither a shape nor points is refused.
        with self.assertRaises(TypeError):
            sigmesh.register({"vertices": self.knot.vertices}, self.turned)

    def test_command_prints_the_matrix_writes_the_mesh_and_draws_the_pairs(self):
        target = self.path("turned.off")
        self.turned.write(target)
        moved, picture = self.path("moved.ply"), self.path("pairs.png")
        done = run([sys.executable, "-m", "sigmesh.register", KNOT, target, "--spots", "400",
                    "--seed", "3", "-o", moved, "--picture", picture])
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        matrix = np.array([[float(v) for v in line.split()] for line in lines[:4]])
        self.assertTrue(lines[4].startswith("inlier share "))
        self.assert_fits(matrix, self.knot, self.turned)
        self.assert_fits(np.eye(4), sigmesh.read_mesh(moved), self.turned)
        from PIL import Image
        with Image.open(picture) as image:
            self.assertGreater(min(image.size), 100)
            self.assertGreater(len(set(image.convert("RGB").getdata())), 10)
        missing = run([sys.executable, "-m", "sigmesh.register", KNOT, self.path("none.off")])
        self.assertEqual(missing.returncode, 1)
        self.assertIn("sigmesh.register:", missing.stderr)


class CloudRegisterTest(KnotPairTest):
    """Clouds drawn from the knot's surface, the target's drawn anew from a turned copy, so
    no point of one lies where a point of the other does."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.points, _ = sigmesh.sample_surface(cls.knot, 6000, seed=1)
        cls.turned_points, _ = sigmesh.sample_surface(cls.turned, 6000, seed=2)

    def assert_knot_on_copy(self, matrix):
        # Judged on the knot's vertices, which the clouds never contain.
        moved = self.knot.vertices @ matrix[:3, :3].T + matrix[:3, 3]
        gaps, _ = cKDTree(self.turned.vertices).query(moved)
        self.assertLess(np.max(gaps), 1e-3 * self.size)

    def test_clouds_and_meshes_register_on_either_side(self):
        cloud, turned_cloud = sigmesh.Cloud(self.points), sigmesh.Cloud(self.turned_points)
        cases = {
            "cloud onto cloud": (cloud, turned_cloud),
            "mesh onto cloud": (self.knot, turned_cloud),
            "cloud onto mesh": (cloud, self.turned),
            "array onto array": (self.points, self.turned_points),
        }
        for name, (source, target) in cases.items():
            with self.subTest(name):
                result = sigmesh.register(source, target, seed=1)
                self.assertTrue(np.isfinite(result.matrix).all())
                self.assert_knot_on_copy(result.matrix)
                self.assertGreater(result.inlier_share, 0.95)
                self.assertLess(result.residual, 2e-3 * self.size)
                self.assertGreater(result.inliers.sum(), 3)
        first = sigmesh.register(cloud, turned_cloud, seed=4)
        again = sigmesh.register(sigmesh.Cloud(self.points), turned_cloud, seed=4, threads=1)
        self.assertEqual(first.matrix.tobytes(), again.matrix.tobytes())

    def test_bad_clouds_give_an_error_not_a_matrix(self):
        nan = self.points.astype(np.float64)
        nan[5, 1] = np.nan
        line = np.outer(np.linspace(0, 1, 50), [1.0, 2.0, 3.0])
        cases = [
            (np.zeros((0, 3)), "The source: Point cloud holds no points"),
            (self.points[:2], "The source cloud has 2 points: a rigid motion needs at least"),
            (np.tile(self.points[:1], (40, 1)), "All 40 points of the source cloud lie at one"),
            (nan, "Point 5 of the point cloud is not finite"),
            (line, "The points of the source cloud lie on one line"),
        ]
        for source, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(ValueError) as caught:
                    sigmesh.register(source, self.turned)
                self.assertIn(message, str(caught.exception))
        with self.assertRaises(ValueError) as caught:
            sigmesh.register(self.knot, self.turned_points, smooth=2)
        self.assertIn("smooth takes meshes only", str(caught.exception))
        with self.assertRaises(TypeError):
            sigmesh.register(KNOT, self.turned)

    def test_estimated_normals_are_those_of_a_sphere(self):
        from sigmesh.registration import estimated_normals
        directions = np.random.default_rng(3).normal(size=(2000, 3))
        sphere = 2.0 * directions / np.linalg.norm(directions, axis=1, keepdims=True)
        normals = estimated_normals(sphere)
        np.testing.assert_allclose(np.linalg.norm(normals, axis=1), 1.0, rtol=1e-12)
        self.assertGreater(np.min(np.abs(np.einsum("ij,ij->i", normals, sphere / 2.0))), 0.99)
        # Estimated in parts, as a large cloud is, every point gets the same normal.
        from unittest import mock
        with mock.patch("sigmesh.registration.NORMAL_PART", 300):
            np.testing.assert_array_equal(estimated_normals(sphere), normals)

    def test_command_reads_and_writes_clouds(self):
        source, target = self.path("knot.xyz"), self.path("turned.off")
        np.savetxt(source, self.points)
        self.turned.write(target)
        moved, picture = self.path("moved.xyz"), self.path("pairs.png")
        done = run([sys.executable, "-m", "sigmesh.register", source, target, "-o", moved,
                    "--picture", picture])
        self.assertEqual(done.returncode, 0, done.stderr)
        matrix = np.array([[float(v) for v in line.split()]
                           for line in done.stdout.splitlines()[:4]])
        self.assert_knot_on_copy(matrix)
        # The moved cloud is the source's points moved by the printed matrix.
        written = sigmesh.read_cloud(moved).points
        np.testing.assert_allclose(written, self.points @ matrix[:3, :3].T + matrix[:3, 3],
                                   atol=1e-6 * self.size)
        from PIL import Image
        with Image.open(picture) as image:
            self.assertGreater(len(set(image.convert("RGB").getdata())), 10)
        # A cloud of vertices alone in a mesh format is read as a cloud too.
        faceless = self.path("turned-points.off")
        with open(faceless, "w") as f:
            f.write(f"OFF\n{len(self.turned_points)} 0 0\n")
            np.savetxt(f, self.turned_points)
        done = run([sys.executable, "-m", "sigmesh.register", source, faceless, "-o",
                    self.path("moved.off")])
        self.assertEqual(done.returncode, 1)
        self.assertIn("A cloud is written as .xyz, .pts, .ply", done.stderr)
        self.assertFalse(os.path.exists(self.path("moved.off")))
        ply = self.path("moved.ply")
        done = run([sys.executable, "-m", "sigmesh.register", source, faceless, "-o", ply])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(sigmesh.read_cloud(ply)), len(self.points))

    def test_written_clouds_keep_their_normals(self):
        from sigmesh.registration import moved_mesh, write_cloud
        points, normals = sigmesh.sample_surface(self.knot, 50, seed=5)
        moved = moved_mesh(sigmesh.Cloud(points, normals), self.truth)
        np.testing.assert_allclose(moved.normals, normals @ self.truth[:3, :3].T, atol=1e-12)
        for name in ("moved.xyz", "moved.ply"):
            with self.subTest(name):
                write_cloud(self.path(name), moved)
                back = sigmesh.read_cloud(self.path(name))
                np.testing.assert_allclose(back.points, moved.points, atol=1e-5 * self.size)
                np.testing.assert_allclose(back.normals, moved.normals, atol=1e-6)


if __name__ == "__main__":
    unittest.main()
