"""sigmesh: spherical-harmonic shape descriptors of triangle meshes, with numpy.

The module computes what the sigmesh program computes, in memory, with the same library:

    import sigmesh
    mesh = sigmesh.read_mesh("examples/knot.off")        # or sigmesh.Mesh(vertices, faces)
    positions, normals = sigmesh.sample_surface(mesh, 500, seed=1)
    values = sigmesh.describe(mesh, positions, normals)  # (500, 32) float32
    sigmesh.write_points("points.bin", positions, normals)   # for sigmesh -points
    shd = sigmesh.read_shd("out.shd")                    # the program's output
    scan = sigmesh.read_cloud("scan.xyz")                # or sigmesh.Cloud(points)
    values = sigmesh.describe(scan, positions)           # a point cloud, where a mesh goes

Pictures: python3 -m sigmesh.plot file.shd, python3 -m sigmesh.similar mesh file.shd index;
in the browser: python3 -m sigmesh.view mesh [file.shd].
Correspondences, registration and shape search: match(), register(), build_index(), and
python3 -m sigmesh.register SOURCE TARGET, python3 -m sigmesh.search index|query ...
"""

import os
import sys

# The package is built for one interpreter, the system's python3 (/usr/bin/python3 on
# Debian), and uses that interpreter's Debian packages: another python3 first on PATH
# (pyenv, conda) has neither.
_INTERPRETER = f"{sys.executable} (Python {sys.version.split()[0]})"
try:
    import numpy  # noqa: F401
except ImportError:
    raise ImportError(
        f"sigmesh needs numpy, which {_INTERPRETER} does not have: sigmesh is built for the "
        "system's python3 (/usr/bin/python3 on Debian, where apt-get install python3-numpy "
        "provides numpy)") from None
try:
    from ._core import Cloud, Mesh, read_cloud, read_mesh, sample_surface, vertex_points
except ImportError:
    _built = sorted(n for n in os.listdir(os.path.dirname(__file__)) if n.startswith("_core."))
    raise ImportError(
        f"sigmesh's compiled module ({', '.join(_built) or 'missing'}) does not load in "
        f"{_INTERPRETER}: it is built for the system's python3 (/usr/bin/python3 on Debian)"
    ) from None
from ._files import mesh_writer
from ._version import __version__
from .descriptors import describe, points_box
from .match import match
from .points import read_points, write_points
from .registration import Registration, register
from .shape_index import SearchIndex, SearchIndexError, build_index
from .spots import align_points, describe_spots

Mesh.__module__ = __name__
Mesh.write = mesh_writer(Mesh.write)
Cloud.__module__ = __name__

# The SHD names load on first use: importing sigmesh.shd here would make
# "python3 -m sigmesh.shd" run a module that is already imported, which Python warns about.
_SHD_NAMES = {"ShdError": "ShdError", "ShdFile": "ShdFile", "read_shd": "read", "write_shd": "write"}


def __getattr__(name):
    if name in _SHD_NAMES:
        from . import shd

        return getattr(shd, _SHD_NAMES[name])
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def __dir__():
    return sorted(list(globals()) + list(_SHD_NAMES))


__all__ = [
    "__version__", "Cloud", "Mesh", "read_cloud", "read_mesh", "sample_surface", "vertex_points",
    "describe", "points_box", "read_points", "write_points", "ShdError", "ShdFile", "read_shd",
    "write_shd", "match", "align_points", "describe_spots", "register", "Registration",
    "SearchIndex", "SearchIndexError", "build_index",
]
