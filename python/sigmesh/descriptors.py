"""sigmesh.describe: the descriptors of the sigmesh program, computed in memory."""

import math
import numbers
import operator
import os

import numpy as np

from . import _core
from .points import as_point_triples

_INT_MAX = 2 ** 31 - 1

# The program's default Gaussian width, 2 sqrt(2) to the last bit.
DEFAULT_SIGMA = 2.8284271247461903


def _integer(value, name):
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, not bool")
    try:
        result = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None
    if not -_INT_MAX - 1 <= result <= _INT_MAX:
        raise ValueError(f"{name} must be a 32-bit integer, not {result}")
    return result


def _real(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    return float(value)


def _options(descriptor, nshells, bandwidth, scale, sigma, max_resolution, normalize, center,
             threads, verbose, radius=None, mesh_grid=False):
    """The checked options, refused in the program's order and with its messages."""
    options = _core.DescribeOptions()
    options.descriptor = _integer(descriptor, "descriptor")
    options.nshells = _integer(nshells, "nshells")
    options.bandwidth = _integer(bandwidth, "bandwidth")
    options.scale = _real(scale, "scale")
    options.sigma = _real(sigma, "sigma")
    options.max_resolution = _integer(max_resolution, "max_resolution")
    options.normalize = _integer(normalize, "normalize")
    options.threads = _integer(threads, "threads")
    options.verbose = bool(verbose)
    options.mesh_grid = bool(mesh_grid)
    if radius is not None:
        options.radius = _real(radius, "radius")
        if not (math.isfinite(options.radius) and options.radius > 0.0):
            raise ValueError(f"Invalid radius: {options.radius:g} (use a finite positive value)")
    if center is not None:
        try:
            x, y, z = (_real(c, "center") for c in center)
        except (TypeError, ValueError):
            raise TypeError("center must be three real numbers") from None
        options.has_center, options.center = True, [x, y, z]

    o = options
    if not 0 <= o.descriptor <= 3:
        raise ValueError(f"Invalid descriptor type: {o.descriptor} (use 0, 1, 2 or 3)")
    if o.nshells < 2:
        raise ValueError(f"Invalid number of shells: {o.nshells} (use at least 2)")
    if not _core.is_supported_bandwidth(o.bandwidth):
        raise ValueError(f"Unsupported bandwidth: {o.bandwidth} (use 1 to 1024)")
    if o.max_resolution < 2:
        raise ValueError(f"Invalid maximum resolution: {o.max_resolution} (use at least 2)")
    if not math.isfinite(o.sigma) or o.sigma == 0.0:
        raise ValueError(f"Invalid Gaussian width: {o.sigma:g} (use a finite nonzero value)")
    if not math.isfinite(o.scale) or o.scale <= 0.0:
        raise ValueError(f"Invalid radius scale: {o.scale:g} (use a finite positive value)")
    if o.has_center and not all(math.isfinite(c) for c in o.center):
        x, y, z = o.center
        raise ValueError(f"Invalid center: {x:g} {y:g} {z:g} (use finite values)")
    if o.threads < 0:
        raise ValueError(f"Invalid number of threads: {o.threads} (use 0 for every core, or more)")
    if o.nshells * _core.descriptor_values_per_shell(o.descriptor, o.bandwidth) > _INT_MAX:
        raise ValueError(f"Descriptor too long: {o.nshells} shells of bandwidth {o.bandwidth}")
    if not 0 <= o.normalize <= 3:
        raise ValueError(f"Invalid normalization: {o.normalize} (use 0, 1, 2 or 3)")
    return options


def describe(mesh, points=None, normals=None, *, descriptor=0, nshells=32, bandwidth=16,
             scale=1.0, sigma=DEFAULT_SIGMA, max_resolution=512, normalize=0, center=None,
             threads=0, verbose=False, radius=None, mesh_grid=False, grid_box=None):
    """Computes the spherical-harmonic shape descriptor of the mesh around every point.

    The values are bit for bit those the sigmesh program writes to its SHD file for the same
    mesh, points and options, whatever the number of threads: describe(mesh, p) equals the
    records of `sigmesh mesh out.shd -points file` for a points file holding p (which the
    program reads as float32, so pass float32 points to compare; sample_surface and
    vertex_points give them).

    mesh:      a sigmesh.Mesh (read_mesh, or Mesh(vertices, faces)), or a point cloud: a
               sigmesh.Cloud (read_cloud, or Cloud(points)) or an (N, 3) array of its
               points. A cloud's points seed the distance grid where triangles would; its
               centroid and radius are those of its points (their mean, and 2.5 times
               their mean distance from it), as the program computes them for a cloud file.
    points:    (P, 3) query positions, P at least 1; None for one point at `center`, or at
               the mesh's area-weighted centroid without a center (as without -points).
    normals:   (P, 3) normals of the points, or None; they take no part in the values.
    descriptor (-sig): 0 one value per shell, 1 one per shell and degree, 2 the modulus of
               every coefficient, 3 the coefficients (real, imaginary). Types 0 and 1 do not
               change when the shape rotates about the point.
    nshells (-nshells): concentric shells S, at least 2.
    bandwidth (-bandwidth): spherical harmonic bandwidth B, 1 to 1024.
    scale (-scale): factor on the world radius, 2.5 times the area-weighted mean distance of
               the face centroids from the mesh's centroid.
    radius (-radius): the world radius in mesh units instead (scale still multiplies it);
               None derives it from the mesh.
    mesh_grid (-mesh_grid): build the distance grid around the mesh (its box widened by the
               radius) instead of around the points, so that a point's values do not depend
               on the other points; points farther than the radius from the mesh's box are
               refused (RuntimeError). grid_box is not needed then.
    sigma (-sigma): width of the Gaussian of the distance to the surface, in voxels.
    max_resolution (-max_resolution): largest distance-grid resolution along an axis.
    normalize (-normalize): 0 none, 1 unit length in double precision, 2 in single
               precision, 3 both.
    center (-center): (x, y, z) of the one point when `points` is None.
    threads (-threads): worker threads; 0 for every core the process may use.
    verbose (-v): print the progress of the run's stages; nothing is printed otherwise.
    grid_box:  for computing a large point set in parts (on other threads, processes or
               machines): the box of the whole set, points_box(all_points). The distance
               grid is then built for that box, as a run over the whole set builds it, so
               each part's rows are bit for bit the rows those points have in the whole
               run; the parts joined in order equal describe(mesh, all_points). The points
               must lie in the box. None: the box of `points`.

    Returns a (P, N) float32 array, one row per point in point order, with N = S, S B, S B**2
    or 2 S B**2 for types 0 to 3 (32, 512, 8192, 16384 with the defaults).

    Raises ValueError for an invalid argument, with the program's message where it has one
    (for example "Invalid number of shells: 1 (use at least 2)"), TypeError for an argument
    of the wrong type, and RuntimeError, with the program's message, for the failures that
    end the program with status 255 (a mesh without surface area, memory, ...). The GIL is
    released while the descriptors are computed, so threads and process pools (the mesh
    pickles) run several at once.
    """
    options = _options(descriptor, nshells, bandwidth, scale, sigma, max_resolution, normalize,
                       center, threads, verbose, radius, mesh_grid)
    return run(mesh, points, normals, options, grid_box)


def options_of(**given):
    """The checked options of describe's keyword arguments (descriptor, nshells, ...) as
    the record the compiled run takes; ValueError or TypeError as describe raises them."""
    # describe's signature holds the defaults, so that the two cannot drift apart.
    defaults = {k: v for k, v in describe.__kwdefaults__.items() if k != "grid_box"}
    unknown = set(given) - set(defaults)
    if unknown:
        raise TypeError(f"unknown option {sorted(unknown)[0]}")
    defaults.update(given)
    return _options(**defaults)


def run(mesh, points, normals, options, grid_box=None, name="mesh"):
    """describe with checked options (options_of); `name` names the mesh in messages."""
    mesh = as_surface(mesh)
    positions = point_normals = None
    if points is not None:
        if options.has_center:
            raise ValueError("center is used only without points")
        positions = as_point_triples(points, "points")
        point_normals = np.zeros_like(positions)
        if normals is not None:
            point_normals = as_point_triples(normals, "normals")
            if len(point_normals) != len(positions):
                raise ValueError(f"{len(point_normals)} normals for {len(positions)} points")
    elif normals is not None:
        raise ValueError("normals are given with points only")
    box = None
    if grid_box is not None:
        if positions is None:
            raise ValueError("grid_box is used with points only")
        box = _box(grid_box)
        outside = np.flatnonzero(((positions < box[0]) | (positions > box[1])).any(axis=1))
        if len(outside):
            raise ValueError(f"Point {outside[0]} of points lies outside grid_box: "
                             f"{positions[outside[0]].tolist()}")

    compute = getattr(_core, "describe", None)
    if compute is None:
        raise NotImplementedError("sigmesh.describe is not available: this build of the module "
                                  "has no descriptor run")
    return compute(mesh, positions, point_normals, options, box, name)


def as_surface(mesh):
    """mesh as describe takes it: a sigmesh.Mesh or sigmesh.Cloud as it is, an (N, 3) array
    of real numbers as the Cloud of its points."""
    if isinstance(mesh, (_core.Mesh, _core.Cloud)):
        return mesh
    if isinstance(mesh, (np.ndarray, list, tuple)):
        return _core.Cloud(mesh)
    raise TypeError(f"mesh must be a sigmesh.Mesh, not {type(mesh).__name__}: describe takes a "
                    "Mesh, a sigmesh.Cloud or an (N, 3) array of a cloud's points")


# Text clouds; other cloud files are mesh formats whose files hold no faces.
CLOUD_EXTENSIONS = (".xyz", ".pts")


def is_cloud_path(path):
    """Whether the file's name says it is a text cloud (.xyz or .pts, in any letter case)."""
    return os.path.splitext(os.fspath(path))[1].lower() in CLOUD_EXTENSIONS


def read_surface(path):
    """A file as the program reads it: a mesh as a sigmesh.Mesh, and a cloud (.xyz or .pts
    text, or an OFF, PLY or OBJ file of vertices without faces) as a sigmesh.Cloud. OSError
    when it cannot be opened, RuntimeError with the reason when it holds neither."""
    if is_cloud_path(path):
        return _core.read_cloud(path)
    try:
        return _core.read_mesh(path)
    except RuntimeError as error:
        if not str(error).startswith("Mesh has no faces"):
            raise
    return _core.read_cloud(path)


def surface_points(surface):
    """The positions that carry a Mesh or a Cloud: its vertices, or its points."""
    return surface.points if isinstance(surface, _core.Cloud) else surface.vertices


def _box(value):
    try:
        box = np.array(value, dtype=np.float64)
    except (TypeError, ValueError):
        raise TypeError("grid_box must be two corners (low, high) of three real numbers") from None
    if box.shape != (2, 3):
        raise ValueError(f"grid_box must have shape (2, 3), not {box.shape}")
    if not np.isfinite(box).all() or (box[0] > box[1]).any():
        raise ValueError(f"grid_box must be finite corners with low <= high: {box.tolist()}")
    return box


def points_box(points):
    """The box of a point set as describe's grid_box: a (2, 3) float64 array of the lowest
    and the highest coordinates. Compute it from the points exactly as they are passed to
    describe (float32 points as float32)."""
    positions = as_point_triples(points, "points")
    return np.stack([positions.min(axis=0), positions.max(axis=0)])
