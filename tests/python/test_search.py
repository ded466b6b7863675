"""Shape search: an index of a collection finds turned and scaled copies; damaged or
foreign index files are refused."""

import os
import struct
import sys
import unittest

import numpy as np
from scipy.spatial.transform import Rotation

import sigmesh
from sigmesh import shape_index
from support import KNOT, ScratchTest, run, uv_sphere



def torus(major=1.0, minor=0.35, n=16, m=10):
    u, v = np.meshgrid(2 * np.pi * np.arange(n) / n, 2 * np.pi * np.arange(m) / m, indexing="ij")
    vertices = np.stack([(major + minor * np.cos(v)) * np.cos(u),
                         (major + minor * np.cos(v)) * np.sin(u), minor * np.sin(v)], -1)
    faces = []
    for i in range(n):
        for j in range(m):
            a, b = i * m + j, ((i + 1) % n) * m + j
            c, d = ((i + 1) % n) * m + (j + 1) % m, i * m + (j + 1) % m
            faces += [(a, b, c), (a, c, d)]
    return vertices.reshape(-1, 3), np.array(faces)


def collection():
    """Distinct shapes, by name."""
    shapes = {"knot": sigmesh.read_mesh(KNOT), "torus": sigmesh.Mesh(*torus())}
    for name, stretch in (("sphere", (1, 1, 1)), ("egg", (1, 1, 1.8)), ("slab", (2, 1, 0.4))):
        vertices, faces = uv_sphere(nlat=10, nlon=16)
        shapes[name] = sigmesh.Mesh(vertices * stretch, faces)
    vertices, faces = uv_sphere(nlat=10, nlon=16, lumps=0.3, seed=2)
    shapes["lumps"] = sigmesh.Mesh(vertices, faces)
    return shapes


class SearchTest(ScratchTest):
    def setUp(self):
        super().setUp()
        self.shapes = collection()
        os.makedirs(self.path("shapes/more"))
        for k, (name, mesh) in enumerate(self.shapes.items()):
            mesh.write(self.path(f"shapes/{'more/' if k % 2 else ''}{name}.off"))
        self.index = self.path("shapes.index")

    def test_turned_and_scaled_copies_are_found_first(self):
        built = sigmesh.build_index([self.path("shapes")])
        self.assertEqual(len(built.paths), len(self.shapes))
        built.write(self.index)
        index = sigmesh.SearchIndex.read(self.index)
        self.assertEqual(index.paths, built.paths)
        self.assertEqual(index.rows.tobytes(), built.rows.tobytes())
        turn = Rotation.from_euler("zyx", [30, 50, 70], degrees=True).as_matrix()
        for name, mesh in self.shapes.items():
            with self.subTest(name=name):
                copy = sigmesh.Mesh(2.5 * mesh.vertices @ turn.T + 7.0, mesh.faces)
                found = index.query(copy, k=3)
                self.assertEqual(len(found), 3)
                self.assertEqual(os.path.basename(found[0][0]), f"{name}.off")
                self.assertLess(found[0][1], 0.5 * found[1][1])

    def test_the_batch_gives_the_rows_of_describing_in_a_loop(self):
        alone = sigmesh.build_index([self.path("shapes")], batch=False)
        batched = sigmesh.build_index([self.path("shapes")], batch=True, workers=2)
        self.assertEqual(batched.paths, alone.paths)
        self.assertEqual(batched.rows.tobytes(), alone.rows.tobytes())

    def test_command_indexes_and_queries(self):
        made = run([sys.executable, "-m", "sigmesh.search", "index", self.path("shapes"), "-o",
                    self.index])
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertIn(f"{len(self.shapes)} meshes", made.stdout)
        turn = Rotation.from_euler("x", 90, degrees=True).as_matrix()
        query = self.path("query.off")
        sigmesh.Mesh(self.shapes["egg"].vertices @ turn.T, self.shapes["egg"].faces).write(query)
        found = run([sys.executable, "-m", "sigmesh.search", "query", self.index, query, "-k",
                     "2"])
        self.assertEqual(found.returncode, 0, found.stderr)
        lines = found.stdout.splitlines()
        self.assertEqual(len(lines), 2)
        self.assertTrue(lines[0].endswith("egg.off"), lines)
        distances = [float(line.split()[0]) for line in lines]
        self.assertLessEqual(distances[0], distances[1])

    def test_clouds_are_indexed_and_found(self):
        # A shape that only the cloud has, described at its points' centroid and radius.
        ring = sigmesh.Mesh(*torus(major=1.0, minor=0.12, n=40, m=12))
        points, _ = sigmesh.sample_surface(ring, 20000, seed=1)
        np.savetxt(self.path("shapes/ring.xyz"), points)
        built = sigmesh.build_index([self.path("shapes")], batch=False)
        self.assertEqual(len(built.paths), len(self.shapes) + 1)
        turn = Rotation.from_euler("zyx", [20, 70, 10], degrees=True).as_matrix()
        again, _ = sigmesh.sample_surface(ring, 20000, seed=2)
        query = self.path("query.xyz")
        np.savetxt(query, 1.7 * again @ turn.T - 3.0)
        for name, shape in (("cloud file", query), ("Cloud", sigmesh.read_cloud(query)),
                            ("the ring's mesh", ring)):
            with self.subTest(name):
                found = built.query(shape, k=2)
                self.assertEqual(os.path.basename(found[0][0]), "ring.xyz")
                self.assertLess(found[0][1], 0.5 * found[1][1])
        # A mesh is not mistaken for the cloud, nor the cloud for a mesh.
        self.assertEqual(os.path.basename(built.query(self.shapes["torus"], k=1)[0][0]),
                         "torus.off")
        # Clouds given as files, and a cloud in a mesh format, take the batch's way too.
        faceless = self.path("ring-points.off")
        with open(faceless, "w") as f:
            f.write(f"OFF\n{len(points)} 0 0\n")
            np.savetxt(f, points)
        inputs = [self.path("shapes/more"), self.path("shapes/ring.xyz"), faceless]
        alone = sigmesh.build_index(inputs, batch=False)
        batched = sigmesh.build_index(inputs, batch=True, workers=2)
        self.assertEqual(batched.paths, alone.paths)
        self.assertEqual([os.path.basename(p) for p in alone.paths[-2:]],
                         ["ring.xyz", "ring-points.off"])
        self.assertEqual(batched.rows.tobytes(), alone.rows.tobytes())
        self.assertEqual(alone.rows[-1].tobytes(), alone.rows[-2].tobytes())
        made = run([sys.executable, "-m", "sigmesh.search", "index", self.path("shapes"), "-o",
                    self.index])
        self.assertEqual(made.returncode, 0, made.stderr)
        found = run([sys.executable, "-m", "sigmesh.search", "query", self.index, query, "-k",
                     "1"])
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertTrue(found.stdout.strip().endswith("ring.xyz"), found.stdout)

    def test_other_versions_and_damaged_files_are_refused(self):
        sigmesh.build_index([self.path("shapes/more")]).write(self.index)
        with open(self.index, "rb") as f:
            data = f.read()
        version = data[:16] + struct.pack("<I", shape_index.VERSION + 1) + data[20:]
        flipped = bytearray(data)
        flipped[-9] ^= 0x40
        cases = [
            (version, "of version 2; this sigmesh reads version 1"),
            (bytes(flipped), "is damaged (its checksum does not match)"),
            (data[:-30], "is damaged"),
            (b"", "is not a sigmesh search index"),
            (b"solid cube\n" * 10, "is not a sigmesh search index"),
        ]
        for content, message in cases:
            with self.subTest(message=message):
                path = self.path("bad.index")
                with open(path, "wb") as f:
                    f.write(content)
                with self.assertRaises(sigmesh.SearchIndexError) as caught:
                    sigmesh.SearchIndex.read(path)
                self.assertIn(message, str(caught.exception))
                done = run([sys.executable, "-m", "sigmesh.search", "query", path, KNOT])
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)


if __name__ == "__main__":
    unittest.main()
