"""sigmesh.Mesh: from arrays, from and to files, and every way to get the arguments wrong."""

import concurrent.futures
import os
import pickle
import subprocess
import sys
import unittest

import numpy as np

import sigmesh
from support import KNOT, ScratchTest, uv_sphere

# Coordinates that every writer keeps exactly: few digits for the text formats, and within
# single precision for the binary ones.
# A tetrahedron and a triangle that shares one of its corners.
EXACT_VERTICES = np.array([[0, 0, 0], [2, 0, 0], [0, 1.5, 0], [0, 0, -0.25], [1.25, 3, 4],
                           [-1, 0.5, 2]])
EXACT_FACES = np.array([[0, 2, 1], [0, 1, 3], [0, 3, 2], [1, 2, 3], [1, 4, 5]])

TRIANGLE = [[0, 0, 0], [1, 0, 0], [0, 1, 0]]


class MeshFromArraysTest(unittest.TestCase):
    def test_arrays_come_back_with_their_dtypes(self):
        vertices, faces = uv_sphere()
        mesh = sigmesh.Mesh(vertices.astype(np.float32), faces.astype(np.uint16))
        self.assertEqual(mesh.vertices.dtype, np.float64)
        self.assertEqual(mesh.faces.dtype, np.int32)
        np.testing.assert_array_equal(mesh.vertices, vertices.astype(np.float32))
        np.testing.assert_array_equal(mesh.faces, faces)
        self.assertEqual(repr(mesh), f"<sigmesh.Mesh: {len(vertices)} vertices, {len(faces)} faces>")

    def test_lists_and_whole_float_indices_are_taken(self):
        mesh = sigmesh.Mesh(TRIANGLE, np.array([[0.0, 1.0, 2.0]]))
        np.testing.assert_array_equal(mesh.faces, [[0, 1, 2]])

    def test_the_arrays_are_copies(self):
        vertices = np.array(TRIANGLE, dtype=np.float64)
        mesh = sigmesh.Mesh(vertices, [[0, 1, 2]])
        vertices[0, 0] = 5
        # The arrays the mesh gives say they are copies: a write that could change nothing
        # is refused instead of lost.
        for array in (mesh.vertices, mesh.faces, mesh.face_normals, mesh.bounding_box):
            with self.assertRaisesRegex(ValueError, "read-only"):
                array[:] *= 2
        copy = np.array(mesh.vertices)
        copy[1, 1] = 7
        np.testing.assert_array_equal(mesh.vertices, TRIANGLE)

    def test_pickles(self):
        vertices, faces = uv_sphere()
        copy = pickle.loads(pickle.dumps(sigmesh.Mesh(vertices, faces)))
        np.testing.assert_array_equal(copy.vertices, vertices)
        np.testing.assert_array_equal(copy.faces, faces)

    def test_bad_arguments_raise_value_errors_that_say_what_is_wrong(self):
        v = np.array(TRIANGLE, dtype=np.float64)
        f = np.array([[0, 1, 2]])
        cases = [
            ("vertices of two columns", v[:, :2], f, "vertices must have shape (n, 3), not (3, 2)"),
            ("flat vertices", v.ravel(), f, "vertices must have shape (n, 3)"),
            ("vertices in 3D", v[None], f, "vertices must have shape (n, 3)"),
            ("faces of four corners", v, [[0, 1, 2, 0]], "faces must have shape (n, 3)"),
            ("text vertices", [["a", "b", "c"]] * 3, f, "vertices must hold real numbers"),
            ("complex vertices", v + 1j, f, "vertices must hold real numbers"),
            ("no vertices at all", None, f, "vertices must hold real numbers"),
            ("boolean faces", v, np.ones((1, 3), bool), "faces must hold integer vertex indices"),
            ("fractional face index", v, [[0, 1, 1.5]], "Face 0 names vertex 1.5"),
            ("NaN face index", v, [[0, 1, np.nan]], "Face 0 names vertex nan"),
            ("NaN coordinate", [[0, 0, 0], [1, np.nan, 0], [0, 1, 0]], f, "Vertex 1 is not finite"),
            ("infinite coordinate", [[0, 0, 0], [1, 0, 0], [0, np.inf, 0]], f,
             "Vertex 2 is not finite"),
            ("index past the end", v, [[0, 1, 3]], "Face 0 names vertex 3, but the vertices are 0 to 2"),
            ("negative index", v, [[0, -1, 2]], "Face 0 names vertex -1"),
            ("huge unsigned index", v, np.array([[0, 1, 2**64 - 1]], np.uint64), "Face 0 names vertex"),
            ("repeated corner", v, [[0, 2, 2]], "Face 0 repeats a vertex: (0, 2, 2)"),
            ("no vertices", np.zeros((0, 3)), np.zeros((0, 3), int), "Mesh has no vertices"),
            ("no faces", v, np.zeros((0, 3), int), "Mesh has no faces"),
            ("repeated face", v, [[0, 1, 2], [1, 2, 0]], "Face 1 (1, 2, 0) traverses an edge"),
            ("flipped neighbour", [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]],
             [[0, 1, 2], [1, 2, 3]], "Face 1 (1, 2, 3) traverses an edge"),
        ]
        for name, vertices, faces, message in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    sigmesh.Mesh(vertices, faces)
                self.assertIn(message, str(raised.exception))

    def test_a_mesh_that_was_never_initialized_is_refused(self):
        mesh = sigmesh.Mesh.__new__(sigmesh.Mesh)
        uses = {"vertices": lambda: mesh.vertices, "faces": lambda: mesh.faces,
                "write": lambda: mesh.write("never.off"), "repr": lambda: repr(mesh),
                "pickle": lambda: pickle.dumps(mesh),
                "sample_surface": lambda: sigmesh.sample_surface(mesh, 3),
                "vertex_points": lambda: sigmesh.vertex_points(mesh)}
        for name, use in uses.items():
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, "the Mesh was never initialized"):
                    use()
        with self.assertRaises(ValueError):
            mesh.__setstate__((1,))
        mesh.__setstate__(sigmesh.Mesh(TRIANGLE, [[0, 1, 2]]).__getstate__())
        np.testing.assert_array_equal(mesh.vertices, TRIANGLE)
        with self.assertRaisesRegex(TypeError, "self must be a sigmesh.Mesh, not int"):
            sigmesh.Mesh.write(3, "x.off")


OUT_OF_MEMORY = """
import os, resource, numpy as np, sigmesh
vertices = np.zeros((3_000_000, 3))
used = int(open("/proc/self/statm").read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
resource.setrlimit(resource.RLIMIT_AS, (used + 150_000_000, resource.RLIM_INFINITY))
try:
    sigmesh.Mesh(vertices, [[0, 1, 2]])
except MemoryError as error:
    print("MemoryError:", error)
"""


class MeshMemoryTest(unittest.TestCase):
    @unittest.skipIf("asan" in os.environ.get("LD_PRELOAD", ""), "the sanitizers need the address space")
    def test_a_mesh_beyond_the_memory_left_is_a_memory_error(self):
        result = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "MemoryError: Unable to allocate mesh\n")


class MeshFilesTest(ScratchTest):
    def test_every_writable_format_round_trips(self):
        mesh = sigmesh.Mesh(EXACT_VERTICES, EXACT_FACES)
        for extension in (".off", ".ply", ".obj", ".ray", ".cat", ".ifs", ".stl"):
            with self.subTest(extension):
                path = self.path("mesh" + extension)
                mesh.write(path)
                copy = sigmesh.read_mesh(path)
                if extension == ".stl":
                    # STL facets share no vertices: compare the corners face by face.
                    np.testing.assert_array_equal(copy.vertices[copy.faces],
                                                  EXACT_VERTICES[EXACT_FACES])
                else:
                    np.testing.assert_array_equal(copy.vertices, EXACT_VERTICES)
                    np.testing.assert_array_equal(copy.faces, EXACT_FACES)

    def test_paths_may_be_path_like_or_bytes(self):
        import pathlib
        mesh = sigmesh.read_mesh(pathlib.Path(KNOT))
        mesh.write(os.fsencode(self.path("knot.ply")))
        np.testing.assert_array_equal(sigmesh.read_mesh(self.path("knot.ply")).faces, mesh.faces)

    def test_files_that_cannot_be_read(self):
        for name, text in (("empty.off", ""), ("empty.xyz", ""),
                           ("garbage.off", "OFF\n3 1 0\n0 0 zero\n")):
            with open(self.path(name), "w") as f:
                f.write(text)
        cases = [
            ("missing file", self.path("missing.off"), FileNotFoundError, "missing.off"),
            ("directory", self.dir, IsADirectoryError, self.dir),
            ("unknown extension", self.path("empty.xyz"), RuntimeError, "empty.xyz"),
            ("no faces", self.path("empty.off"), RuntimeError, "Mesh has no faces"),
            ("syntax error", self.path("garbage.off"), RuntimeError, "garbage.off"),
        ]
        for name, path, error, message in cases:
            with self.subTest(name):
                with self.assertRaises(error) as raised:
                    sigmesh.read_mesh(path)
                self.assertIn(message, str(raised.exception))
        with self.assertRaises(ValueError):
            sigmesh.read_mesh("knot\0.off")
        with self.assertRaises(TypeError):
            sigmesh.read_mesh(3)

    def test_files_that_cannot_be_written(self):
        mesh = sigmesh.Mesh(TRIANGLE, [[0, 1, 2]])
        for name in ("mesh.wrl", "mesh.xyz", os.path.join("missing", "mesh.off")):
            with self.subTest(name):
                with self.assertRaises(RuntimeError) as raised:
                    mesh.write(self.path(name))
                self.assertIn("Unable to write mesh file", str(raised.exception))

    def test_threads_read_and_write_at_once(self):
        reference = sigmesh.read_mesh(KNOT)

        def round_trip(k):
            path = self.path(f"copy{k}.ply")
            reference.write(path)
            return sigmesh.read_mesh(path).faces

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            for faces in pool.map(round_trip, range(8)):
                np.testing.assert_array_equal(faces, reference.faces)


if __name__ == "__main__":
    unittest.main()
