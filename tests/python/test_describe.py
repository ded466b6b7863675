"""sigmesh.describe against the program: its arguments, and (once the module computes them) its
values, which must be the program's SHD records bit for bit at every thread count."""

import concurrent.futures
import os
import tempfile
import unittest

import numpy as np

import sigmesh
from sigmesh import _core
from support import KNOT, SIGMESH, ScratchTest, run, uv_sphere

HAVE_DESCRIBE = hasattr(_core, "describe")
needs_describe = unittest.skipUnless(HAVE_DESCRIBE, "the module has no descriptor run yet")
SMALL = {"nshells": 8, "bandwidth": 8}


def program_args(options):
    """The command-line options of describe's keyword arguments."""
    names = {"descriptor": "-sig", "nshells": "-nshells", "bandwidth": "-bandwidth",
             "scale": "-scale", "sigma": "-sigma", "max_resolution": "-max_resolution",
             "normalize": "-normalize", "threads": "-threads", "radius": "-radius"}
    args = []
    for key, value in options.items():
        if key == "mesh_grid":
            args += ["-mesh_grid"] if value else []
        elif key == "center":
            args += ["-center"] + [repr(float(c)) for c in value]
        else:
            args += [names[key], repr(value)]
    return args


class ArgumentTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mesh = sigmesh.Mesh(*uv_sphere())

    @unittest.skipUnless(SIGMESH, "needs the built program")
    def test_invalid_options_give_the_program_s_messages(self):
        cases = [{"descriptor": 4}, {"descriptor": -1}, {"nshells": 1}, {"bandwidth": 0},
                 {"bandwidth": 1025}, {"max_resolution": 1}, {"sigma": 0.0},
                 {"sigma": float("inf")}, {"scale": 0.0}, {"scale": -2.0},
                 {"center": (0.0, float("inf"), 1.0)}, {"threads": -1}, {"radius": 0.0},
                 {"radius": -1.5},
                 {"descriptor": 3, "nshells": 2048, "bandwidth": 1024}]
        for options in cases:
            with self.subTest(options=options):
                result = run([SIGMESH, KNOT, os.devnull] + program_args(options))
                self.assertEqual(result.returncode, 1)
                with self.assertRaises(ValueError) as raised:
                    sigmesh.describe(self.mesh, **options)
                self.assertEqual(str(raised.exception), result.stderr.strip())

    def test_arguments_of_the_wrong_kind(self):
        points = np.zeros((2, 3))
        cases = [
            ((self.mesh,), {"normalize": 4}, ValueError, "Invalid normalization: 4 (use 0, 1, 2 or 3)"),
            ((self.mesh,), {"nshells": 2**31}, ValueError, "nshells must be a 32-bit integer"),
            ((self.mesh,), {"nshells": 8.0}, TypeError, "nshells must be an integer, not float"),
            ((self.mesh,), {"descriptor": True}, TypeError, "descriptor must be an integer, not bool"),
            ((self.mesh,), {"sigma": "2"}, TypeError, "sigma must be a real number, not str"),
            ((self.mesh,), {"center": (1, 2)}, TypeError, "center must be three real numbers"),
            ((KNOT,), {}, TypeError, "mesh must be a sigmesh.Mesh, not str"),
            ((self.mesh, np.zeros((2, 2))), {}, ValueError, "points must have shape (n, 3)"),
            ((self.mesh, np.zeros((0, 3))), {}, ValueError, "points must hold at least one point"),
            ((self.mesh, [[0, np.nan, 0]]), {}, ValueError, "Point 0 of points is not finite"),
            ((self.mesh, points, np.zeros((3, 3))), {}, ValueError, "3 normals for 2 points"),
            ((self.mesh, None, points), {}, ValueError, "normals are given with points only"),
            ((self.mesh, points), {"center": (0, 0, 0)}, ValueError,
             "center is used only without points"),
        ]
        for args, options, error, message in cases:
            with self.subTest(message):
                with self.assertRaises(error) as raised:
                    sigmesh.describe(*args, **options)
                self.assertIn(message, str(raised.exception))

    @unittest.skipIf(HAVE_DESCRIBE, "the module has its descriptor run")
    def test_without_the_run_describe_says_so(self):
        with self.assertRaises(NotImplementedError) as raised:
            sigmesh.describe(self.mesh)
        self.assertIn("has no descriptor run", str(raised.exception))

    def test_the_signature_and_defaults_are_the_program_s(self):
        import inspect
        parameters = inspect.signature(sigmesh.describe).parameters
        self.assertEqual(list(parameters)[:3], ["mesh", "points", "normals"])
        defaults = {name: p.default for name, p in parameters.items() if name not in
                    ("mesh", "points", "normals")}
        self.assertEqual(defaults, {"descriptor": 0, "nshells": 32, "bandwidth": 16, "scale": 1.0,
                                    "sigma": 2 * 2 ** 0.5, "max_resolution": 512, "normalize": 0,
                                    "center": None, "threads": 0, "verbose": False,
                                    "radius": None, "mesh_grid": False, "grid_box": None})
        self.assertIn("bit for bit", sigmesh.describe.__doc__)


@needs_describe
@unittest.skipUnless(SIGMESH, "needs the built program")
class SameAsProgramTest(ScratchTest):
    def program(self, mesh_path, points, options):
        """The records the program writes for the points (None: no -points) and options."""
        return self.program_records(mesh_path, program_args(options), points)

    def expect_same(self, mesh_path, points, **options):
        mesh = sigmesh.read_mesh(mesh_path)
        expected = self.program(mesh_path, points, options)
        for threads in (1, 3):
            values = sigmesh.describe(mesh, points, threads=threads, **options)
            self.assertEqual(values.dtype, np.float32)
            self.assertEqual(values.shape, expected.shape)
            self.assertEqual(values.tobytes(), expected.tobytes(), f"{threads} threads")

    def test_every_type_and_normalization_on_the_example_mesh(self):
        points, _ = sigmesh.sample_surface(sigmesh.read_mesh(KNOT), 40, seed=8)
        for descriptor in range(4):
            for normalize in range(4):
                with self.subTest(descriptor=descriptor, normalize=normalize):
                    self.expect_same(KNOT, points, descriptor=descriptor, normalize=normalize,
                                     **SMALL)

    def test_every_type_and_normalization_on_a_generated_mesh(self):
        mesh_path = self.path("lumpy.off")
        sigmesh.Mesh(*uv_sphere(nlat=10, nlon=16, lumps=0.3, seed=2)).write(mesh_path)
        points, _ = sigmesh.sample_surface(sigmesh.read_mesh(mesh_path), 300, seed=1)
        for descriptor in range(4):
            for normalize in range(4):
                with self.subTest(descriptor=descriptor, normalize=normalize):
                    self.expect_same(mesh_path, points, descriptor=descriptor, normalize=normalize,
                                     nshells=6, bandwidth=4)

    def test_default_point_center_and_other_options(self):
        self.expect_same(KNOT, None, **SMALL)
        self.expect_same(KNOT, None, center=(0.5, -1.0, 0.25), **SMALL)
        points, _ = sigmesh.vertex_points(sigmesh.read_mesh(KNOT))
        self.expect_same(KNOT, points[::50], scale=0.7, sigma=1.5, max_resolution=40, **SMALL)

    def test_a_given_radius_and_the_mesh_s_grid(self):
        points, _ = sigmesh.vertex_points(sigmesh.read_mesh(KNOT))
        self.expect_same(KNOT, points[::40], radius=0.8, scale=0.5, **SMALL)
        self.expect_same(KNOT, points[::40], mesh_grid=True, **SMALL)
        # With the mesh's grid a point's values do not depend on the other points.
        mesh = sigmesh.read_mesh(KNOT)
        whole = sigmesh.describe(mesh, points[::40], mesh_grid=True, **SMALL)
        alone = sigmesh.describe(mesh, points[:1], mesh_grid=True, **SMALL)
        self.assertEqual(alone.tobytes(), whole[:1].tobytes())

    def test_points_the_program_refuses_or_warns_of(self):
        mesh = sigmesh.read_mesh(KNOT)
        far = np.array([[0.0, 0.0, 0.0], [40.0, 0.0, 0.0]])
        with self.assertWarns(RuntimeWarning) as warned:
            sigmesh.describe(mesh, far, **SMALL)
        self.assertIn("1 of 2 points lie farther than the radius", str(warned.warning))
        with self.assertRaises(RuntimeError) as raised:
            sigmesh.describe(mesh, far, mesh_grid=True, **SMALL)
        self.assertIn("outside the grid of -mesh_grid", str(raised.exception))

    def test_nothing_is_printed_without_verbose(self):
        mesh = sigmesh.read_mesh(KNOT)
        with tempfile.TemporaryFile() as capture:
            saved = [os.dup(1), os.dup(2)]
            try:
                os.dup2(capture.fileno(), 1)
                os.dup2(capture.fileno(), 2)
                sigmesh.describe(mesh, **SMALL)
            finally:
                os.dup2(saved[0], 1)
                os.dup2(saved[1], 2)
                for fd in saved:
                    os.close(fd)
            capture.seek(0)
            self.assertEqual(capture.read(), b"")

    def test_a_failure_of_the_run_is_a_runtime_error(self):
        flat = sigmesh.Mesh([[0, 0, 0], [1, 0, 0], [2, 0, 0]], [[0, 1, 2]])
        with self.assertRaises(RuntimeError) as raised:
            sigmesh.describe(flat, **SMALL)
        self.assertIn("no surface area", str(raised.exception))

    def test_threads_and_processes_compute_at_once(self):
        mesh = sigmesh.read_mesh(KNOT)
        batches = [sigmesh.sample_surface(mesh, 20, seed=s)[0] for s in range(4)]
        serial = [sigmesh.describe(mesh, b, threads=1, **SMALL) for b in batches]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            threaded = list(pool.map(lambda b: sigmesh.describe(mesh, b, threads=1, **SMALL),
                                     batches))
        with concurrent.futures.ProcessPoolExecutor(2) as pool:
            pooled = list(pool.map(describe_small, [mesh] * len(batches), batches))
        for a, b, c in zip(serial, threaded, pooled):
            self.assertEqual(a.tobytes(), b.tobytes())
            self.assertEqual(a.tobytes(), c.tobytes())


@needs_describe
class PartsTest(unittest.TestCase):
    """Parts of a point set computed on the grid of the whole set are the whole run's rows."""

    @classmethod
    def setUpClass(cls):
        cls.mesh = sigmesh.read_mesh(KNOT)
        cls.points, cls.normals = sigmesh.sample_surface(cls.mesh, 60, seed=3)
        cls.whole = sigmesh.describe(cls.mesh, cls.points, cls.normals, **SMALL)

    def test_parts_on_the_whole_box_join_into_the_whole_run(self):
        box = sigmesh.points_box(self.points)
        np.testing.assert_array_equal(box, [self.points.min(0), self.points.max(0)])
        # Uneven parts, one of a single point (a box of no extent of its own).
        bounds = [0, 1, 17, 45, 60]
        parts = [sigmesh.describe(self.mesh, self.points[a:b], self.normals[a:b], grid_box=box,
                                  threads=t, **SMALL)
                 for (a, b), t in zip(zip(bounds, bounds[1:]), (1, 2, 3, 1))]
        self.assertEqual(np.concatenate(parts).tobytes(), self.whole.tobytes())

    def test_a_part_s_own_grid_is_another_grid(self):
        # Without grid_box a small part gets a smaller grid of its own: its values are
        # those of another run (which is why grid_box exists).
        own = sigmesh.describe(self.mesh, self.points[:2], **SMALL)
        self.assertNotEqual(own.tobytes(), self.whole[:2].tobytes())

    def test_bad_boxes(self):
        box = sigmesh.points_box(self.points[:10])
        cases = [
            ((self.points[:20],), {"grid_box": box}, ValueError, "lies outside grid_box"),
            ((), {"grid_box": box}, ValueError, "grid_box is used with points only"),
            ((self.points,), {"grid_box": box[0]}, ValueError, "grid_box must have shape (2, 3)"),
            ((self.points,), {"grid_box": box[::-1]}, ValueError, "low <= high"),
            ((self.points,), {"grid_box": "box"}, TypeError, "grid_box must be two corners"),
        ]
        for args, options, error, message in cases:
            with self.subTest(message):
                with self.assertRaises(error) as raised:
                    sigmesh.describe(self.mesh, *args, **options, **SMALL)
                self.assertIn(message, str(raised.exception))


def describe_small(mesh, points):
    return sigmesh.describe(mesh, points, threads=1, **SMALL)


if __name__ == "__main__":
    unittest.main()
