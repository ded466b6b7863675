"""The mesh's geodesic distances against scipy's Dijkstra over the same edge graph."""

import os
import subprocess
import tempfile
import unittest

import numpy as np
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import dijkstra

UNREACHED = 3.4028234663852886e38


def torus(n, m, rng):
    """A closed surface: an n x m torus grid with every vertex moved a little."""
    u, v = np.meshgrid(np.arange(n) * 2 * np.pi / n, np.arange(m) * 2 * np.pi / m, indexing="ij")
    r = 1 + 0.3 * np.cos(v)
    points = np.stack([r * np.cos(u), r * np.sin(u), 0.3 * np.sin(v)], axis=-1).reshape(-1, 3)
    points += rng.uniform(-0.02, 0.02, points.shape)
    triangles = []
    for i in range(n):
        for j in range(m):
            a, b = i * m + j, ((i + 1) % n) * m + j
            c, d = i * m + (j + 1) % m, ((i + 1) % n) * m + (j + 1) % m
            triangles += [(a, b, d), (a, d, c)]
    return points, np.array(triangles)


def patches(n, rng):
    """A surface with borders in two pieces: an n x n height field with random faces left out,
    and a small copy far away."""
    x, y = np.meshgrid(np.arange(n + 1.0), np.arange(n + 1.0), indexing="ij")
    points = np.stack([x, y, rng.uniform(-0.5, 0.5, x.shape)], axis=-1).reshape(-1, 3)
    triangles = []
    for i in range(n):
        for j in range(n):
            a, b, c, d = i * (n + 1) + j, (i + 1) * (n + 1) + j, i * (n + 1) + j + 1, (i + 1) * (n + 1) + j + 1
            for t in [(a, b, d), (a, d, c)]:
                if rng.uniform() > 0.15:
                    triangles.append(t)
    base = len(points)
    far = np.array([[100.0, 0, 0], [101, 0, 0], [100, 1, 0]])
    return np.vstack([points, far]), np.array(triangles + [(base, base + 1, base + 2)])


def edge_graph(points, triangles):
    """The undirected edges of the triangles, weighted by their lengths."""
    pairs = np.vstack([triangles[:, [0, 1]], triangles[:, [1, 2]], triangles[:, [2, 0]]])
    pairs = np.unique(np.sort(pairs, axis=1), axis=0)
    lengths = np.sqrt(((points[pairs[:, 0]] - points[pairs[:, 1]]) ** 2).sum(axis=1))
    n = len(points)
    graph = coo_matrix((lengths, (pairs[:, 0], pairs[:, 1])), shape=(n, n)).tocsr()
    return graph, {(int(a), int(b)): w for (a, b), w in zip(pairs, lengths)}


class GeodesicTest(unittest.TestCase):
    def setUp(self):
        self.program = os.environ["SIGMESH_MESH_GEODESICS"]

    def write_off(self, points, triangles):
        f = tempfile.NamedTemporaryFile("w", delete=False, suffix=".off")
        f.write(f"OFF\n{len(points)} {len(triangles)} 0\n")
        for p in points:
            f.write(" ".join(repr(float(c)) for c in p) + "\n")
        for t in triangles:
            f.write(f"3 {t[0]} {t[1]} {t[2]}\n")
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def run_program(self, *args):
        out = subprocess.run([self.program, *map(str, args)], capture_output=True, text=True, check=True)
        return out.stdout.split("\n")

    def distances(self, path, max_distance, sources):
        lines = self.run_program("distances", path, max_distance, *sources)
        rows = [line.split() for line in lines if line]
        return np.array([float(r[0]) for r in rows]), [(int(r[1]), int(r[2])) for r in rows]

    def check_tree(self, ours, edges, lengths, sources):
        """Every settled vertex but a source is reached over its edge from a settled one."""
        for v, (a, b) in enumerate(edges):
            if ours[v] == UNREACHED or v in sources:
                self.assertEqual((a, b), (-1, -1))
                continue
            self.assertIn(v, (a, b))
            u = b if a == v else a
            self.assertNotEqual(ours[u], UNREACHED)
            self.assertAlmostEqual(ours[v], ours[u] + lengths[(min(u, v), max(u, v))], delta=1e-12)

    def check_mesh(self, points, triangles, source_sets):
        path = self.write_off(points, triangles)
        graph, lengths = edge_graph(points, triangles)
        for sources in source_sets:
            expected = dijkstra(graph, directed=False, indices=sources, min_only=True)
            reached = np.isfinite(expected)
            with self.subTest(sources=sources, cut_off=None):
                ours, edges = self.distances(path, 0, sources)
                np.testing.assert_allclose(ours[reached], expected[reached], rtol=1e-12, atol=1e-12)
                self.assertTrue(np.all(ours[~reached] == UNREACHED))
                self.check_tree(ours, edges, lengths, sources)
            limit = np.percentile(expected[reached], 40)
            with self.subTest(sources=sources, cut_off=limit):
                ours, edges = self.distances(path, limit, sources)
                inside = expected <= limit
                np.testing.assert_allclose(ours[inside], expected[inside], rtol=1e-12, atol=1e-12)
                # Beyond the cut-off exactly one vertex is settled: one of the nearest there.
                beyond = np.flatnonzero(~inside & (ours != UNREACHED))
                self.assertEqual(len(beyond), 1)
                nearest = expected[~inside].min()
                self.assertAlmostEqual(ours[beyond[0]], nearest, delta=1e-12)
                self.assertAlmostEqual(expected[beyond[0]], nearest, delta=1e-12)
                self.check_tree(ours, edges, lengths, sources)

        # The path between two vertices: consecutive vertices share an edge whose lengths
        # add up to the shortest distance.
        source, sink = source_sets[0][0], len(points) // 2
        lines = self.run_program("path", path, source, sink)
        distance, vertices = float(lines[0]), [int(v) for v in lines[1].split()]
        expected = dijkstra(graph, directed=False, indices=source)[sink]
        self.assertAlmostEqual(distance, expected, delta=1e-12)
        self.assertEqual((vertices[0], vertices[-1]), (sink, source))
        total = sum(lengths[(min(u, v), max(u, v))] for u, v in zip(vertices, vertices[1:]))
        self.assertAlmostEqual(total, expected, delta=1e-12)

    def test_closed_surface(self):
        rng = np.random.default_rng(3)
        points, triangles = torus(40, 24, rng)
        self.check_mesh(points, triangles, [[0], [17, 500, 901], [5, 5]])

    def test_surface_with_borders_and_another_piece(self):
        rng = np.random.default_rng(8)
        points, triangles = patches(30, rng)
        self.check_mesh(points, triangles, [[10], [0, 960, len(points) - 1]])


if __name__ == "__main__":
    unittest.main()
