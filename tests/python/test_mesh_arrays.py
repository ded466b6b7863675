"""sigmesh.Mesh as a numpy user meets it: the faces a mesh cannot hold dropped on request,
normals, areas and box as arrays, and read_mesh's failures told as the reader tells them."""

import os
import signal
import subprocess
import sys
import tarfile
import unittest

import numpy as np

import sigmesh
from support import KNOT, SIGMESH_POINTS, ScratchTest, run, uv_sphere

SQUARE = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], np.float64)
CGAL_DATA = "/usr/share/doc/libcgal-dev/data.tar.gz"
SPIDER = "/usr/share/assimp/models/OBJ/spider.obj"


def oriented_triangles(corners):
    """Triangles as position triples, each rotated to start at its smallest corner."""
    result = set()
    for c in corners:
        c = [tuple(p) for p in c]
        first = min(range(3), key=lambda k: c[k])
        result.add(tuple(c[first:] + c[:first]))
    return result


class DropInvalidFacesTest(unittest.TestCase):
    def test_faces_the_mesh_cannot_hold(self):
        cases = [
            # name, faces, kept faces, dropped
            ("valid", [[0, 1, 2], [0, 2, 3]], [[0, 1, 2], [0, 2, 3]], 0),
            ("repeated corner", [[0, 1, 2], [0, 2, 2], [0, 2, 3]], [[0, 1, 2], [0, 2, 3]], 1),
            ("edge side taken", [[0, 1, 2], [0, 1, 3], [0, 2, 3]], [[0, 1, 2], [0, 2, 3]], 1),
            ("same face twice", [[0, 1, 2], [1, 2, 0], [2, 0, 1]], [[0, 1, 2]], 2),
        ]
        for name, faces, kept, dropped in cases:
            with self.subTest(name):
                mesh = sigmesh.Mesh(SQUARE, faces, drop_invalid_faces=True)
                np.testing.assert_array_equal(mesh.faces, kept)
                self.assertEqual(mesh.dropped_faces, dropped)
                if dropped:
                    # The default stays strict.
                    with self.assertRaises(ValueError):
                        sigmesh.Mesh(SQUARE, faces)
                else:
                    self.assertEqual(sigmesh.Mesh(SQUARE, faces).dropped_faces, 0)
        with self.assertRaisesRegex(ValueError, "all 2 faces were dropped"):
            sigmesh.Mesh(SQUARE, [[0, 0, 1], [1, 2, 2]], drop_invalid_faces=True)
        # An index out of range is no face to drop: it names nothing.
        with self.assertRaisesRegex(ValueError, "names vertex 4"):
            sigmesh.Mesh(SQUARE, [[0, 1, 4]], drop_invalid_faces=True)

    def test_dropped_faces_leave_no_edges_behind(self):
        # A refused face could leave the edges 1-3 and 3-0 behind; the OFF header counts the
        # mesh's edges: the three of the one face.
        mesh = sigmesh.Mesh(SQUARE, [[0, 1, 2], [0, 1, 3]], drop_invalid_faces=True)
        self.assertEqual(mesh.dropped_faces, 1)
        path = os.path.join(self.tmp, "one.off")
        mesh.write(path)
        with open(path) as f:
            self.assertEqual(f.read().splitlines()[1], "4 1 3")

    @unittest.skipUnless(os.path.exists(CGAL_DATA), "needs the CGAL sample meshes")
    def test_shuffled_meshes_build_as_the_reader_reads_them(self):
        with tarfile.open(CGAL_DATA) as archive:
            members = [m for m in archive.getmembers() if m.name.endswith("-shuffled.off")]
            self.assertGreater(len(members), 0)
            for member in members:
                text = archive.extractfile(member).read().decode()
                with self.subTest(member.name):
                    self.check_as_the_reader(text)

    def check_as_the_reader(self, text):
        lines = [line for line in text.splitlines() if line.strip() and not line.startswith("#")]
        counts = lines[1].split() if lines[0].strip() == "OFF" else lines[0].split()[1:]
        nv, nf = int(counts[0]), int(counts[1])
        start = 2 if lines[0].strip() == "OFF" else 1
        vertices = np.array([line.split()[:3] for line in lines[start:start + nv]], np.float64)
        # Polygons fanned from their first corner, as the reader fans them.
        faces = []
        for line in lines[start + nv:start + nv + nf]:
            corners = [int(c) for c in line.split()[1:1 + int(line.split()[0])]]
            faces += [[corners[0], corners[k - 1], corners[k]] for k in range(2, len(corners))]
        nf = len(faces)
        faces = np.array(faces)
        mesh = sigmesh.Mesh(vertices, faces, drop_invalid_faces=True)
        path = os.path.join(self.tmp, "shuffled.off")
        with open(path, "w") as f:
            f.write(text)
        read = sigmesh.read_mesh(path)
        np.testing.assert_array_equal(mesh.faces, read.faces)
        self.assertEqual(mesh.dropped_faces, nf - len(read.faces))
        self.assertGreater(mesh.dropped_faces, 0)

    @unittest.skipUnless(os.path.exists(SPIDER), "needs the assimp test models")
    def test_spider_builds_with_its_faces_counted(self):
        import open3d as o3d
        o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)
        spider = o3d.io.read_triangle_mesh(SPIDER)
        vertices, faces = np.asarray(spider.vertices), np.asarray(spider.triangles)
        with self.assertRaisesRegex(ValueError, "repeats a vertex|same direction"):
            sigmesh.Mesh(vertices, faces)
        mesh = sigmesh.Mesh(vertices, faces, drop_invalid_faces=True)
        self.assertGreater(mesh.dropped_faces, 0)
        self.assertEqual(len(mesh.faces) + mesh.dropped_faces, len(faces))

    def setUp(self):
        import tempfile
        self.tmp = tempfile.mkdtemp(prefix="sigmesh-test-")

    def tearDown(self):
        import shutil
        shutil.rmtree(self.tmp, ignore_errors=True)


class MeasuresTest(unittest.TestCase):
    def test_normals_areas_and_box_against_numpy(self):
        vertices, faces = uv_sphere(nlat=6, nlon=9, radius=2.0, lumps=0.2, seed=3)
        mesh = sigmesh.Mesh(vertices, faces)
        corners = vertices[faces]
        cross = np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0])
        areas = 0.5 * np.linalg.norm(cross, axis=1)
        np.testing.assert_allclose(mesh.face_areas, areas, rtol=1e-12)
        self.assertAlmostEqual(mesh.area, areas.sum(), places=10)
        np.testing.assert_allclose(mesh.face_normals, cross / (2 * areas[:, None]), atol=1e-12)
        # A vertex normal is the normalized sum of the unit normals of its faces.
        sums = np.zeros_like(vertices)
        np.add.at(sums, faces.reshape(-1), np.repeat(mesh.face_normals, 3, axis=0))
        np.testing.assert_allclose(mesh.vertex_normals,
                                   sums / np.linalg.norm(sums, axis=1)[:, None], atol=1e-12)
        np.testing.assert_array_equal(mesh.bounding_box, [vertices.min(0), vertices.max(0)])
        for name in ("face_normals", "vertex_normals", "face_areas", "bounding_box"):
            self.assertEqual(getattr(mesh, name).dtype, np.float64, name)
        self.assertEqual(mesh.face_areas.shape, (len(faces),))


class FaceIndexRangeTest(unittest.TestCase):
    def test_values_beyond_the_index_type_are_named(self):
        with self.assertRaisesRegex(ValueError, "names vertex 18446744073709551615"):
            sigmesh.Mesh(SQUARE, np.array([[0, 1, 2**64 - 1]], np.uint64))
        with self.assertRaisesRegex(ValueError, "names vertex 9223372036854775808"):
            sigmesh.Mesh(SQUARE, np.array([[0, 1, 2**63]], np.uint64))
        mesh = sigmesh.Mesh(SQUARE, np.array([[0, 1, 2]], np.uint64))
        np.testing.assert_array_equal(mesh.faces, [[0, 1, 2]])


class ReadMeshTest(ScratchTest):
    def write(self, name, text):
        path = self.path(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def read_in_child(self, path, **options):
        """read_mesh in a fresh interpreter: (exception text, standard error)."""
        code = ("import sys, sigmesh\n"
                "try:\n"
                f"    sigmesh.read_mesh(sys.argv[1], **{options!r})\n"
                "    print('read')\n"
                "except Exception as e:\n"
                "    print(type(e).__name__ + ': ' + str(e))\n")
        result = subprocess.run([sys.executable, "-c", code, path], capture_output=True, text=True,
                                timeout=30)
        return result.stdout.strip(), result.stderr

    def test_failures_carry_the_readers_message_and_print_nothing(self):
        syntax = self.write("syntax.obj", "v 0 0 0\nv 1 0\n")
        self.write("mesh", "OFF\n")
        empty = self.write("empty.off", "")
        os.symlink("/dev/zero", self.path("zero.off"))
        cases = [
            (syntax, f"RuntimeError: Syntax error on line 2 in file {syntax}"),
            (empty, f"RuntimeError: Mesh has no faces: {empty}"),
            (self.path("zero.off"), f"RuntimeError: Not a regular file: {self.path('zero.off')}"),
            (self.path("mesh"), f"RuntimeError: Filename {self.path('mesh')} has no extension "
                                "(e.g., .ply)"),
            (self.path("missing.off"), "FileNotFoundError: [Errno 2] No such file or directory: "
                                       f"'{self.path('missing.off')}'"),
        ]
        for path, expected in cases:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(self.read_in_child(path), (expected, ""))
        # verbose=True prints the reader's report as well.
        message, stderr = self.read_in_child(syntax, verbose=True)
        self.assertEqual(stderr, f"Syntax error on line 2 in file {syntax}\n")

    def test_messages_name_a_long_path_whole(self):
        folder = self.path(os.path.join(*["d" * 200] * 3))
        os.makedirs(folder)
        no_extension = os.path.join(folder, "mesh")
        with open(no_extension, "w") as f:
            f.write("OFF\n")
        zero = os.path.join(folder, "zero.off")
        os.symlink("/dev/zero", zero)
        cases = [(no_extension, f"Filename {no_extension} has no extension (e.g., .ply)"),
                 (zero, f"Not a regular file: {zero}")]
        for path, expected in cases:
            with self.subTest(os.path.basename(path)):
                with self.assertRaises(RuntimeError) as raised:
                    sigmesh.read_mesh(path)
                self.assertEqual(str(raised.exception), expected)

    def test_a_fifo_is_refused_without_blocking(self):
        fifo = self.path("pipe.off")
        os.mkfifo(fifo)
        # Opening the pipe would wait for a writer: fail the test fast instead of hanging.
        signal.signal(signal.SIGALRM, lambda *_: self.fail("read_mesh blocked on a FIFO"))
        signal.alarm(10)
        try:
            with self.assertRaisesRegex(RuntimeError, "Not a regular file"):
                sigmesh.read_mesh(fifo)
        finally:
            signal.alarm(0)

    def test_weld_merges_exactly_equal_positions(self):
        vertices, faces = uv_sphere(nlat=5, nlon=7)
        stl = self.path("sphere.stl")
        sigmesh.Mesh(vertices, faces).write(stl)
        apart = sigmesh.read_mesh(stl)
        self.assertEqual(len(apart.vertices), 3 * len(faces))
        welded = sigmesh.read_mesh(stl, weld=True)
        # Welding renumbers: compare positions, and the faces as their corners' positions.
        self.assertEqual(len(welded.vertices), len(vertices))
        self.assertEqual({tuple(p) for p in welded.vertices}, {tuple(p) for p in vertices})
        self.assertEqual(oriented_triangles(welded.vertices[welded.faces]),
                         oriented_triangles(vertices[faces]))
        # A welded mesh is closed: its area is the same, and every edge has two faces.
        self.assertAlmostEqual(welded.area, apart.area)
        edges = np.sort(welded.faces[:, [0, 1, 1, 2, 2, 0]].reshape(-1, 2), axis=1)
        self.assertTrue((np.unique(edges, axis=0, return_counts=True)[1] == 2).all())
        # Welding keeps a mesh without duplicates as it is.
        np.testing.assert_array_equal(sigmesh.read_mesh(KNOT, weld=True).faces,
                                      sigmesh.read_mesh(KNOT).faces)


@unittest.skipUnless(SIGMESH_POINTS, "needs the built points program")
class VertexPointsTest(ScratchTest):
    def test_each_position_once(self):
        vertices, faces = uv_sphere(nlat=5, nlon=7, lumps=0.2)
        sphere = sigmesh.Mesh(vertices, faces)
        for extension in (".stl", ".off"):
            with self.subTest(extension):
                mesh_path, points_path = self.path("sphere" + extension), self.path("v.pts")
                sphere.write(mesh_path)
                result = run([SIGMESH_POINTS, mesh_path, points_path, "-vertices"])
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                positions, normals = sigmesh.read_points(points_path)
                self.assertEqual(len(positions), len(vertices))
                if extension == ".off":
                    # Without copies the order is the file's.
                    expected = sigmesh.vertex_points(sphere)
                    np.testing.assert_array_equal(positions, expected[0])
                    np.testing.assert_array_equal(normals, expected[1])
                # Each point has the normal of all the faces at its position.
                welded = sigmesh.read_mesh(mesh_path, weld=True)
                expected = dict(zip(map(tuple, welded.vertices.astype(np.float32)),
                                    welded.vertex_normals.astype(np.float32)))
                for p, n in zip(positions, normals):
                    np.testing.assert_array_equal(n, expected[tuple(p)])


if __name__ == "__main__":
    unittest.main()
