"""sigmesh: spherical-harmonic shape descriptors of triangle meshes, with numpy.

The module computes what the sigmesh program computes, in memory, with the same library:

    import sigmesh
    mesh = sigmesh.read_mesh("examples/knot.off")        # or sigmesh.Mesh(vertices, faces)
    positions, normals = sigmesh.sample_surface(mesh, 500, seed=1)
    values = sigmesh.describe(mesh, positions, normals)  # (500, 32) float32
    sigmesh.write_points("points.bin", positions, normals)   # for sigmesh -points
    shd = sigmesh.read_shd("out.shd")                    # the program's output

Pictures: python3 -m sigmesh.plot file.shd, python3 -m sigmesh.similar mesh file.shd index;
in the browser: python3 -m sigmesh.view mesh [file.shd].
"""

from ._core import Mesh, read_mesh, sample_surface, vertex_points
from .descriptors import describe, points_box
from .points import read_points, write_points
from .shd import ShdError, ShdFile
from .shd import read as read_shd
from .shd import write as write_shd

Mesh.__module__ = __name__

__all__ = [
    "Mesh", "read_mesh", "sample_surface", "vertex_points", "describe", "points_box", "read_points",
    "write_points", "ShdError", "ShdFile", "read_shd", "write_shd",
]
