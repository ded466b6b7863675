"""sigmesh: spherical-harmonic shape descriptors of triangle meshes, with numpy.

The module computes what the sigmesh program computes, in memory, with the same library:

    import sigmesh
    mesh = sigmesh.read_mesh("examples/knot.off")        # or sigmesh.Mesh(vertices, faces)
    positions, normals = sigmesh.sample_surface(mesh, 500, seed=1)
    values = sigmesh.describe(mesh, positions, normals)  # (500, 32) float32
    sigmesh.write_points("points.bin", positions, normals)   # for sigmesh -points
    shd = sigmesh.read_shd("out.shd")                    # the program's output

Pictures: python3 -m sigmesh.plot file.shd, python3 -m sigmesh.similar mesh file.shd index.
Correspondences, registration and shape search: match(), register(), build_index(), and
python3 -m sigmesh.register SOURCE TARGET, python3 -m sigmesh.search index|query ...
"""

from ._core import Mesh, read_mesh, sample_surface, vertex_points
from .descriptors import describe, points_box
from .match import match
from .points import read_points, write_points
from .registration import Registration, register
from .shd import ShdError, ShdFile
from .shd import read as read_shd
from .shd import write as write_shd
from .shape_index import SearchIndex, SearchIndexError, build_index
from .spots import align_points, describe_spots

Mesh.__module__ = __name__

__all__ = [
    "Mesh", "read_mesh", "sample_surface", "vertex_points", "describe", "points_box", "read_points",
    "write_points", "ShdError", "ShdFile", "read_shd", "write_shd", "match", "align_points",
    "describe_spots", "register", "Registration", "SearchIndex", "SearchIndexError", "build_index",
]
