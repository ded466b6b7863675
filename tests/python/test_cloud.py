"""Point clouds end to end: the program and sigmesh.describe on the same clouds give the same
bytes; clouds from Open3D and from Debian's CGAL data; bad clouds refused with nothing written."""

import io
import os
import tarfile
import unittest

import numpy as np

import sigmesh
from support import KNOT, ROOT, SIGMESH, SIGMESH_POINTS, ScratchTest, read_bytes, run

CLOUDS = os.path.join(ROOT, "tests", "data", "cloud")
SCAN_XYZ = os.path.join(CLOUDS, "knot-scan.xyz")
SCAN_PLY = os.path.join(CLOUDS, "knot-scan.ply")
CGAL_DATA = "/usr/share/doc/libcgal-dev/data.tar.gz"
POND = "/usr/share/assimp/models/PLY/pond.0.ply"
SMALL = ["-nshells", "8", "-bandwidth", "8"]

try:
    import open3d
except ImportError:  # an optional test; Debian's python3-open3d
    open3d = None


def write_off(path, points):
    with open(path, "w") as f:
        f.write(f"OFF\n{len(points)} 0 0\n")
        f.writelines("%r %r %r\n" % tuple(p) for p in points.tolist())


def write_obj(path, points):
    with open(path, "w") as f:
        f.writelines("v %r %r %r\n" % tuple(p) for p in points.tolist())


def options_of(args):
    """describe's keyword arguments of program options."""
    names = {"-nshells": "nshells", "-bandwidth": "bandwidth", "-sig": "descriptor",
             "-scale": "scale", "-radius": "radius", "-normalize": "normalize"}
    given, i = {}, 0
    while i < len(args):
        if args[i] == "-mesh_grid":
            given["mesh_grid"] = True
            i += 1
        elif args[i] == "-center":
            given["center"] = [float(v) for v in args[i + 1:i + 4]]
            i += 4
        else:
            value = args[i + 1]
            given[names[args[i]]] = float(value) if "." in value else int(value)
            i += 2
    return given


@unittest.skipUnless(SIGMESH and SIGMESH_POINTS, "needs the built programs")
class CloudTest(ScratchTest):
    program = ScratchTest.program_records

    def expect_same(self, cloud_path, args, points=None, cloud=None):
        """The program's records on the file equal describe's on the cloud read from it."""
        expected = self.program(cloud_path, args, points)
        cloud = sigmesh.read_cloud(cloud_path) if cloud is None else cloud
        values = sigmesh.describe(cloud, points, **options_of(args))
        self.assertEqual(values.tobytes(), expected.tobytes(), (cloud_path, args))
        return values

    def test_every_format_and_option_as_the_program(self):
        positions = sigmesh.read_cloud(SCAN_XYZ).points
        off, obj = self.path("scan.off"), self.path("scan.obj")
        write_off(off, positions)
        write_obj(obj, positions)
        queries, _ = sigmesh.sample_surface(sigmesh.read_mesh(KNOT), 6, seed=2)
        for path in (SCAN_XYZ, off, obj, SCAN_PLY):
            for args, points in [(SMALL, None), (SMALL + ["-sig", "1", "-scale", "0.5"], queries),
                                 (SMALL + ["-center", "0.5", "0.25", "0", "-normalize", "2"], None),
                                 (SMALL + ["-radius", "1.5", "-mesh_grid"], queries)]:
                with self.subTest(path=os.path.basename(path), args=args):
                    self.expect_same(path, args, points)
        # The same points as an array, in every format: one cloud.
        values = sigmesh.describe(positions, queries, nshells=8, bandwidth=8)
        self.assertEqual(values.tobytes(), self.program(off, SMALL, queries).tobytes())

    def test_the_cloud_s_own_centroid_and_radius(self):
        cloud = sigmesh.read_cloud(SCAN_XYZ)
        shd = self.path("out.shd")
        result = run([SIGMESH, SCAN_XYZ, shd, "-v", "-header"] + SMALL)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Read point cloud ...\n", result.stdout)
        self.assertIn("  # Points = 600\n", result.stdout)
        self.assertNotIn("Read mesh", result.stdout)
        centre = cloud.points.mean(axis=0)
        radius = 2.5 * np.linalg.norm(cloud.points - centre, axis=1).mean()
        header = sigmesh.read_shd(shd)
        np.testing.assert_allclose(header.positions[0], centre, rtol=1e-6)
        self.assertAlmostEqual(header.header["radius"], radius, places=6)

    def test_points_files_carry_the_cloud_s_points_and_normals(self):
        for path in (SCAN_XYZ, SCAN_PLY):
            with self.subTest(path=os.path.basename(path)):
                out = self.path("points.bin")
                result = run([SIGMESH_POINTS, path, out, "-vertices"])
                self.assertEqual(result.returncode, 0, result.stderr)
                cloud = sigmesh.read_cloud(path)
                positions, normals = sigmesh.read_points(out)
                np.testing.assert_array_equal(positions, cloud.points.astype(np.float32))
                np.testing.assert_array_equal(normals, cloud.normals.astype(np.float32))
                self.assertTrue(np.abs(normals).sum(axis=1).min() > 0, "the file's normals")
        result = run([SIGMESH_POINTS, SCAN_XYZ, self.path("samples.bin")])
        self.assertEqual(result.returncode, 255)
        self.assertIn("use -vertices", result.stderr)

    def test_bad_clouds_are_refused_and_nothing_is_written(self):
        binary = self.path("points.pts")
        sigmesh.write_points(binary, np.ones((3, 3)))
        cases = [
            ("empty.xyz", "# nothing\n", "Point cloud {} holds no points\n"),
            ("nan.xyz", "0 0 0\n1 1 nan\n", "Point 1 of point cloud {} is not finite (line 2)\n"),
            ("still.xyz", "1 2 3\n1 2 3\n", "Point cloud has no extent: all 2 points of {} lie "
             "at one place\n"),
            ("soup.xyz", "0 0 0\n0 0 0 1 1 1 2 2 2\n", "Point cloud {}: line 2 is not a point "
             "(x y z, as the lines before)\n"),
            ("count.xyz", "1000000\n0 0 0\n", "Point cloud {} declares 1000000 points on line 1; "
             "the file holds at most 2\n"),
            ("short.off", "OFF\n4 0 0\n0 0 0\n1 1 1\n", "Point cloud {} holds 2 of the 4 points it "
             "declares\n"),
            # The reader reports the short file itself; nothing is added to its report.
            ("huge.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\n"
             "property float x\nproperty float y\nproperty float z\nend_header\n",
             "TALM ERROR\nUnable to read ply file: {}\n"),
        ]
        shd = self.path("out.shd")
        for name, text, message in cases + [(binary, None, None)]:
            with self.subTest(name=name):
                path = name if text is None else self.path(name)
                if text is not None:
                    with open(path, "w") as f:
                        f.write(text)
                result = run([SIGMESH, path, shd])
                self.assertEqual(result.returncode, 255)
                if message:
                    self.assertEqual(result.stderr, message.format(path))
                elif text is None:
                    self.assertIn(f"Point cloud {path} is not text (byte 0)", result.stderr)
                    self.assertIn("-points", result.stderr)
                else:
                    self.assertIn("Point cloud", result.stderr)
                self.assertFalse(os.path.exists(shd), "nothing partial is written")
                with self.assertRaises(RuntimeError):
                    sigmesh.describe(sigmesh.read_cloud(path))

    def test_python_refusals(self):
        with self.assertRaisesRegex(ValueError, "holds no points"):
            sigmesh.Cloud(np.zeros((0, 3)))
        with self.assertRaisesRegex(ValueError, "Point 2 of the point cloud is not finite"):
            sigmesh.Cloud([[0, 0, 0], [1, 1, 1], [0, np.inf, 0]])
        with self.assertRaisesRegex(RuntimeError, "no extent"):
            sigmesh.describe(np.ones((4, 3)))
        with self.assertRaisesRegex(RuntimeError, "is a mesh, not a point cloud"):
            sigmesh.read_cloud(KNOT)
        with self.assertRaisesRegex(TypeError, "sigmesh.Cloud"):
            sigmesh.describe("scan.xyz")
        with self.assertRaisesRegex(ValueError, "3 normals for 2 points"):
            sigmesh.Cloud(np.zeros((2, 3)), np.zeros((3, 3)))

    def test_a_cloud_pickles_and_describes_from_threads(self):
        import concurrent.futures
        import pickle
        cloud = sigmesh.read_cloud(SCAN_XYZ)
        copy = pickle.loads(pickle.dumps(cloud))
        np.testing.assert_array_equal(copy.points, cloud.points)
        np.testing.assert_array_equal(copy.normals, cloud.normals)
        queries, _ = sigmesh.sample_surface(sigmesh.read_mesh(KNOT), 5, seed=6)
        expected = sigmesh.describe(cloud, queries, nshells=8, bandwidth=8, threads=1)
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            runs = [pool.submit(sigmesh.describe, c, queries, nshells=8, bandwidth=8, threads=2)
                    for c in (cloud, copy, cloud, copy)]
            for future in runs:
                self.assertEqual(future.result().tobytes(), expected.tobytes())

    def test_a_mesh_s_vertices_are_no_cloud_of_the_mesh(self):
        # The mesh keeps its own run: its file describes as before, the cloud of its vertices
        # otherwise.
        mesh = sigmesh.read_mesh(KNOT)
        from_mesh = sigmesh.describe(mesh, nshells=8, bandwidth=8)
        self.assertEqual(from_mesh.tobytes(), self.program(KNOT, SMALL).tobytes())
        vertices = sigmesh.vertex_points(mesh)[0].astype(np.float64)
        self.assertNotEqual(sigmesh.describe(vertices, nshells=8, bandwidth=8).tobytes(),
                            from_mesh.tobytes())

    @unittest.skipUnless(open3d, "needs python3-open3d")
    def test_an_open3d_sampled_cloud(self):
        knot = sigmesh.read_mesh(KNOT)
        # The mesh's arrays are read-only copies; Open3D takes writable arrays only.
        vertices, faces = np.array(knot.vertices), np.array(knot.faces)
        mesh = open3d.geometry.TriangleMesh(open3d.utility.Vector3dVector(vertices),
                                            open3d.utility.Vector3iVector(faces))
        mesh.compute_vertex_normals()
        cloud = mesh.sample_points_poisson_disk(2000, seed=4) if _has_seed(mesh) else \
            mesh.sample_points_poisson_disk(2000)
        for name in ("poisson.ply", "poisson.xyz"):
            with self.subTest(name=name):
                path = self.path(name)
                self.assertTrue(open3d.io.write_point_cloud(path, cloud, write_ascii=True))
                self.expect_same(path, SMALL + ["-sig", "1"])
        # The file's numbers as an array describe as the file does. (Open3D's own array is
        # not the file: its text rounds the coordinates, and a point that moves into the next
        # voxel changes the grid, so that comparison would fail for some random clouds.)
        points = np.loadtxt(self.path("poisson.xyz"))[:, :3]
        values = sigmesh.describe(points, nshells=8, bandwidth=8)
        self.assertEqual(values.tobytes(),
                         self.program(self.path("poisson.xyz"), SMALL).tobytes())

    @unittest.skipUnless(os.path.exists(CGAL_DATA), "needs Debian's CGAL data (libcgal-demo)")
    def test_the_cgal_demo_clouds(self):
        with tarfile.open(CGAL_DATA) as archive:
            members = [m for m in archive.getmembers()
                       if m.name.endswith(".xyz") or m.name.endswith("/b9.ply")]
            for member in members:
                name = os.path.basename(member.name)
                path = self.path(name)
                with open(path, "wb") as f:
                    f.write(archive.extractfile(member).read())
                with self.subTest(name=name):
                    if name == "triangles.xyz":  # nine numbers a line: triangles, not points
                        result = run([SIGMESH, path, self.path("out.shd")])
                        self.assertEqual(result.stderr, f"Point cloud {path}: line 1 is not a "
                                         "point (x y z, or x y z nx ny nz)\n")
                        continue
                    self.expect_same(path, SMALL)

    @unittest.skipUnless(os.path.exists(POND), "needs Debian's assimp test models")
    def test_a_truncated_ply_cloud_is_refused(self):
        # pond.0.ply declares 70051 vertices of 31 bytes and holds 69 bytes fewer: the PLY
        # reader says so, and nothing is added after its report.
        result = run([SIGMESH, POND, self.path("out.shd")])
        self.assertEqual((result.returncode, result.stderr),
                         (255, f"TALM ERROR\nUnable to read ply file: {POND}\n"))


def _has_seed(mesh):
    import inspect
    try:
        return "seed" in inspect.signature(mesh.sample_points_poisson_disk).parameters
    except (TypeError, ValueError):
        return "seed" in (mesh.sample_points_poisson_disk.__doc__ or "")


if __name__ == "__main__":
    unittest.main()
