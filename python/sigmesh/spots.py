"""Local descriptors of surface spots for matching, and the rigid fit of corresponding points.

A capped distance grid has voxels that follow the box of the points, and that box turns with
the mesh: types 0 and 1 would then depend on the pose. describe_spots computes the spots in
tiles small enough that the cap never binds, so every tile's voxels are the shell width.
"""

import math

import numpy as np

from . import _core
from .descriptors import describe, surface_points
from .points import as_point_triples


def shape_size(mesh):
    """A size of the mesh (or cloud) that does not change when it turns: the diameter of the
    ball about the vertices' (points') centroid that holds every one."""
    vertices = surface_points(mesh)
    return 2.0 * float(np.linalg.norm(vertices - vertices.mean(axis=0), axis=1).max())


def tile_side(radius, nshells, max_resolution):
    """The side of a cube of points whose grid stays within max_resolution samples along every
    axis: the grid adds 4 spacings and the radius on each side, and a spare sample each."""
    spacing = radius / nshells
    side = (max_resolution - 2) * spacing - 2.0 * (4.0 * spacing + radius)
    if not side > 0.0:
        raise ValueError(f"max_resolution {max_resolution} is too small for {nshells} shells: "
                         f"use at least {2 * nshells + 11}")
    return side


def describe_spots(mesh, points, normals=None, *, radius, descriptor=1, nshells=16, bandwidth=8,
                   normalize=1, max_resolution=256, threads=0, **options):
    """describe() of surface spots at a radius in mesh units, on grids that are never capped.

    The points are grouped into cubes whose grid fits max_resolution samples along every
    axis, and each cube is described on its own grid, so the voxels are the shell width
    (radius / nshells) wherever the spots lie and however the mesh is turned. The other
    keyword options are describe's. Returns the (P, N) float32 rows in point order.
    """
    positions = as_point_triples(points, "points")
    side = tile_side(radius, nshells, max_resolution)
    cells = np.floor((positions - positions.min(axis=0)) / side).astype(np.int64)
    _, tile = np.unique(cells, axis=0, return_inverse=True)
    tile = tile.reshape(-1)
    rows = None
    for t in range(tile.max() + 1):
        members = np.flatnonzero(tile == t)
        values = describe(mesh, positions[members],
                          None if normals is None else np.asarray(normals)[members],
                          radius=radius, descriptor=descriptor, nshells=nshells,
                          bandwidth=bandwidth, normalize=normalize,
                          max_resolution=max_resolution, threads=threads, **options)
        if rows is None:
            rows = np.empty((len(positions), values.shape[1]), np.float32)
        rows[members] = values
    return rows


def _is_degenerate(points, tolerance):
    """Whether the points lie on one line (or one point) within tolerance."""
    offsets = points - points.mean(axis=0)
    singular = np.linalg.svd(offsets, compute_uv=False)
    return len(singular) < 2 or not singular[1] > tolerance * max(singular[0], 1e-300)


def align_points(target, moving, weights=None):
    """The rigid motion (rotation and translation) that best maps each moving point onto the
    target point of the same index, by the library's closed-form alignment.

    target, moving: (n, 3) arrays, n >= 3, the moving points not all on one line.
    weights: (n,) non-negative weights, or None for equal ones.

    Returns (matrix, rms): the 4 x 4 float64 matrix acting on column vectors (x, y, z, 1)
    and the root-mean-square distance of the moved points from their targets. ValueError
    for fewer than three pairs, sets of different sizes, points or weights that are not
    finite, or collinear points, which leave a rotation undetermined.
    """
    a = as_point_triples(target, "target")
    b = as_point_triples(moving, "moving")
    if len(a) != len(b):
        raise ValueError(f"{len(a)} target points for {len(b)} moving points")
    if len(a) < 3:
        raise ValueError(f"{len(a)} corresponding points: a rigid motion needs at least three")
    w = None
    if weights is not None:
        w = np.asarray(weights, np.float64)
        if w.shape != (len(a),) or not np.isfinite(w).all() or (w < 0).any() or not w.sum() > 0:
            raise ValueError(f"weights must be {len(a)} finite non-negative values, not all 0")
        w = w[None]
    if _is_degenerate(b, 1e-9) or _is_degenerate(a, 1e-9):
        raise ValueError("The corresponding points are collinear: they leave the rotation about "
                         "their line undetermined")
    matrix = _core.align_sets(a[None], b[None], w)[0]
    if not np.isfinite(matrix).all():
        raise RuntimeError("The alignment of the points did not give a finite matrix")
    moved = b @ matrix[:3, :3].T + matrix[:3, 3]
    return matrix, float(math.sqrt(np.mean(np.sum((moved - a) ** 2, axis=1))))
