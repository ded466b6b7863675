"""Iso-surfaces of the grid program at every level, integer levels on integer samples
included: closed manifolds without flat triangles, repeated vertices or self-intersections,
as Open3D sees them, with every pair Open3D suspects of intersecting judged exactly."""

import os
import unittest
from fractions import Fraction

import mrcfile
import numpy as np
import open3d as o3d

from support import KNOT, SIGMESH_GRID, ScratchTest, run

o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)


def orientation(a, b, c, d):
    """Sign of the volume of (a, b, c, d), exactly."""
    ab, ac, ad = ([q[i] - a[i] for i in range(3)] for q in (b, c, d))
    volume = (ab[0] * (ac[1] * ad[2] - ac[2] * ad[1]) - ab[1] * (ac[0] * ad[2] - ac[2] * ad[0]) +
              ab[2] * (ac[0] * ad[1] - ac[1] * ad[0]))
    return (volume > 0) - (volume < 0)


def turn(a, b, c):
    area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    return (area > 0) - (area < 0)


def segments_meet_2d(a, b, c, d):
    def within(p, q, r):
        return min(p[0], q[0]) <= r[0] <= max(p[0], q[0]) and min(p[1], q[1]) <= r[1] <= max(p[1], q[1])
    d1, d2, d3, d4 = turn(a, b, c), turn(a, b, d), turn(c, d, a), turn(c, d, b)
    if d1 * d2 < 0 and d3 * d4 < 0:
        return True
    return ((d1 == 0 and within(a, b, c)) or (d2 == 0 and within(a, b, d)) or
            (d3 == 0 and within(c, d, a)) or (d4 == 0 and within(c, d, b)))


def segment_meets_triangle(p, q, t):
    s1, s2 = orientation(*t, p), orientation(*t, q)
    if s1 == s2 != 0:
        return False
    if s1 == s2 == 0:
        # In the triangle's plane: drop the axis of the normal's largest component.
        a, b, c = t
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        keep = [i for i in range(3) if i != max(range(3), key=lambda i: abs(n[i]))]
        p2, q2 = [p[i] for i in keep], [q[i] for i in keep]
        t2 = [[x[i] for i in keep] for x in t]
        for x in (p2, q2):
            turns = [turn(t2[i], t2[(i + 1) % 3], x) for i in range(3)]
            if min(turns) >= 0 or max(turns) <= 0:
                return True
        return any(segments_meet_2d(p2, q2, t2[i], t2[(i + 1) % 3]) for i in range(3))
    turns = [orientation(p, q, t[i], t[(i + 1) % 3]) for i in range(3)]
    return min(turns) >= 0 or max(turns) <= 0


def triangles_meet(a, b):
    """Whether two triangles share a point, in exact arithmetic."""
    for t, other in ((a, b), (b, a)):
        sides = [orientation(*t, p) for p in other]
        if min(sides) > 0 or max(sides) < 0:
            return False
    return (any(segment_meets_triangle(a[i], a[(i + 1) % 3], b) for i in range(3)) or
            any(segment_meets_triangle(b[i], b[(i + 1) % 3], a) for i in range(3)))


@unittest.skipUnless(SIGMESH_GRID, "needs the built grid program")
class IsoSurfaceTest(ScratchTest):
    def surface(self, source, level):
        shell = self.path("shell.ply")
        result = run([SIGMESH_GRID, source, self.path("grid.map"), "-iso", str(level), shell])
        self.assertEqual(result.returncode, 0, result.stderr)
        # PLY holds the positions as doubles, which Open3D reads as they are.
        return o3d.io.read_triangle_mesh(shell)

    def check_surface(self, mesh, what):
        vertices, faces = np.asarray(mesh.vertices), np.asarray(mesh.triangles)
        self.assertGreater(len(faces), 0, what)
        self.assertTrue(mesh.is_edge_manifold(allow_boundary_edges=False), what)
        self.assertTrue(mesh.is_vertex_manifold(), what)
        self.assertEqual(len(np.unique(vertices, axis=0)), len(vertices), f"{what}: repeated vertices")
        corners = vertices[faces]
        areas = np.linalg.norm(np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0]), axis=1)
        self.assertEqual(int((areas == 0).sum()), 0, f"{what}: flat triangles")
        degenerate = o3d.geometry.TriangleMesh(mesh).remove_degenerate_triangles()
        self.assertEqual(len(degenerate.triangles), len(faces), what)
        # Open3D's test also flags triangles that only come near each other; each pair it
        # names must fail to meet exactly.
        for a, b in np.asarray(mesh.get_self_intersecting_triangles()):
            if set(faces[a]) & set(faces[b]):
                continue
            exact = [[[Fraction(x) for x in vertices[i]] for i in faces[t]] for t in (a, b)]
            self.assertFalse(triangles_meet(*exact), f"{what}: faces {a} and {b} intersect")

    def test_knot_at_integer_and_other_levels(self):
        for level in (1, 2, 4, 4.5, 9):
            with self.subTest(level=level):
                self.check_surface(self.surface(KNOT, level), f"knot at {level}")

    def test_surface_of_a_mesh_at_survey_coordinates(self):
        # The knot moved millions of units away has the same surface, moved: the written
        # coordinates keep their fractions.
        import sigmesh
        knot = sigmesh.read_mesh(KNOT)
        offset = np.array([4000000.456, 5000000.789, -123.25])
        moved = self.path("moved.off")
        sigmesh.Mesh(knot.vertices + offset, knot.faces).write(moved)
        here, there = self.surface(KNOT, 4), self.surface(moved, 4)
        # Rounding at millions of units places the grid a little differently (its voxels are
        # 0.17 units): the surfaces agree in size and place within a voxel, not vertex for
        # vertex. Six significant digits made the moved surface a point.
        self.check_surface(there, "moved knot")
        np.testing.assert_allclose(there.get_surface_area(), here.get_surface_area(), rtol=0.02)
        for a, b in ((there.get_min_bound(), here.get_min_bound()),
                     (there.get_max_bound(), here.get_max_bound())):
            np.testing.assert_allclose(np.asarray(a) - offset, b, atol=0.2)

    def test_random_integer_grids(self):
        rng = np.random.default_rng(29)
        for trial in range(12):
            n = int(rng.integers(3, 7))
            values = np.full((n + 2,) * 3, 9, np.float32)
            values[1:-1, 1:-1, 1:-1] = rng.integers(0, 4, (n,) * 3)
            source = self.path("random.mrc")
            with mrcfile.new(source, overwrite=True) as m:
                m.set_data(values)
            for level in (1, 2, 3):
                if not (values < level).any():
                    continue
                with self.subTest(trial=trial, level=level):
                    self.check_surface(self.surface(source, level), f"grid {trial} at {level}")


if __name__ == "__main__":
    unittest.main()
