"""Rigid registration of one mesh or point cloud onto another by descriptor correspondences.

    python3 -m sigmesh.register SOURCE TARGET [-o moved.off] [--picture pairs.png]

Spots sampled on both surfaces (a cloud's spots are drawn from its points) are described at
a radius in mesh units, matched in descriptor space, and the rigid motion that most matches
agree on (RANSAC over triples of correspondences, each fitted by the library's point-set
alignment) is refined by ICP against the target's surface or points. Prints the 4 x 4
matrix that moves SOURCE onto TARGET.
"""

import argparse
import dataclasses
import math
import os
import sys

import numpy as np

from . import _core
from ._files import replacing, write_whole
from .descriptors import read_surface, surface_points
from .match import descriptor_rows, match
from .spots import _is_degenerate, align_points, describe_spots, shape_size


@dataclasses.dataclass
class Registration:
    """The result of register(): `matrix` (4 x 4, acting on column vectors) moves the source
    onto the target; `inlier_share` is the share of the source's surface samples (a cloud's:
    points) that the motion brings within the inlier distance of the target's surface samples
    or points (the overlap); `residual` is the root-mean-square distance of those samples
    from the target's tangent planes there.
    `source_spots` and `target_spots` are the matched spots, (M, 3) each, and `inliers`
    marks the correspondences the motion keeps (their spots within the inlier distance)."""
    matrix: np.ndarray
    inlier_share: float
    residual: float
    source_spots: np.ndarray
    target_spots: np.ndarray
    inliers: np.ndarray

    def transform(self, points):
        """The points moved by the matrix."""
        return np.asarray(points, np.float64) @ self.matrix[:3, :3].T + self.matrix[:3, 3]


def _moved(matrices, points):
    """points (M, 3) moved by each of the (H, 4, 4) matrices: (H, M, 3)."""
    return np.einsum("hij,mj->hmi", matrices[:, :3, :3], points) + matrices[:, None, :3, 3]


def _hypotheses(source, target, count, rng, size):
    """Up to `count` triples of correspondences whose spots span a triangle on both sides and
    whose side lengths agree within 10 % (a rigid motion keeps them)."""
    n = len(source)
    draws = rng.integers(0, n, size=(20 * count, 3))
    draws = draws[(draws[:, 0] != draws[:, 1]) & (draws[:, 1] != draws[:, 2]) &
                  (draws[:, 0] != draws[:, 2])]
    s, t = source[draws], target[draws]

    def sides(p):
        return np.linalg.norm(p - np.roll(p, 1, axis=1), axis=2)

    ss, ts = sides(s), sides(t)
    agree = (np.minimum(ss, ts) >= 0.9 * np.maximum(ss, ts)).all(axis=1)
    area = np.linalg.norm(np.cross(s[:, 1] - s[:, 0], s[:, 2] - s[:, 0]), axis=1)
    spread = area > 1e-6 * size * size
    return draws[agree & spread][:count]


def _ransac(source, target, iterations, inlier_distance, rng, size):
    triples = _hypotheses(source, target, iterations, rng, size)
    if len(triples) == 0:
        if _is_degenerate(source, 1e-9) or _is_degenerate(target, 1e-9):
            raise ValueError("The corresponding spots are collinear: they leave the rotation "
                             "about their line undetermined")
        raise RuntimeError("No three correspondences agree on a rigid motion")
    best, best_count = None, -1
    for start in range(0, len(triples), 500):
        chunk = triples[start:start + 500]
        matrices = _core.align_sets(target[chunk], source[chunk])
        distances = np.linalg.norm(_moved(matrices, source) - target[None], axis=2)
        counts = (distances < inlier_distance).sum(axis=1)
        h = int(np.argmax(counts))
        if counts[h] > best_count:
            best, best_count = matrices[h], int(counts[h])
    # Refit on the inliers until they no longer grow.
    inliers = np.linalg.norm(_moved(best[None], source)[0] - target, axis=1) < inlier_distance
    for _ in range(5):
        if inliers.sum() < 3 or _is_degenerate(source[inliers], 1e-6):
            break
        matrix, _ = align_points(target[inliers], source[inliers])
        again = np.linalg.norm(_moved(matrix[None], source)[0] - target, axis=1) < inlier_distance
        if again.sum() < inliers.sum():
            break
        best, grew = matrix, again.sum() > inliers.sum()
        inliers = again
        if not grew:
            break
    if inliers.sum() < 3:
        raise RuntimeError("No rigid motion is supported by three or more correspondences")
    return best


def _rotation(omega):
    """The rotation by the angle |omega| about omega (Rodrigues)."""
    angle = float(np.linalg.norm(omega))
    if angle < 1e-300:
        return np.eye(3)
    k = omega / angle
    cross = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.eye(3) + math.sin(angle) * cross + (1 - math.cos(angle)) * cross @ cross


def _icp(matrix, source_points, target_points, target_normals, distance, iterations):
    """Point-to-plane ICP: each moved source point is pulled onto the tangent plane of its
    nearest target sample; pairs farther than `distance` take no part. Returns the matrix,
    the share of the source points within `distance` and their distance from the planes."""
    from scipy.spatial import cKDTree
    tree = cKDTree(target_points)
    matrix = matrix.copy()

    def fit(matrix):
        moved = source_points @ matrix[:3, :3].T + matrix[:3, 3]
        gaps, nearest = tree.query(moved, distance_upper_bound=distance)
        near = np.isfinite(gaps)
        p, q, n = moved[near], target_points[nearest[near]], target_normals[nearest[near]]
        return p, q, n, np.einsum("ij,ij->i", p - q, n)

    for _ in range(iterations):
        p, q, n, along = fit(matrix)
        if len(p) < 6:
            break
        system = np.hstack([np.cross(p, n), n])
        solution, _, rank, _ = np.linalg.lstsq(system, -along, rcond=None)
        if rank < 6:
            break
        step = np.eye(4)
        step[:3, :3], step[:3, 3] = _rotation(solution[:3]), solution[3:]
        matrix = step @ matrix
        if np.linalg.norm(solution[:3]) < 1e-7 and np.linalg.norm(solution[3:]) < 1e-7 * distance:
            break
    _, _, _, along = fit(matrix)
    if not len(along):
        return matrix, 0.0, float("inf")
    return matrix, len(along) / len(source_points), float(math.sqrt(np.mean(along ** 2)))


# A cloud point's nearest neighbours whose spread gives its normal when the cloud has none.
NORMAL_NEIGHBOURS = 12
# Points whose neighbourhoods are gathered at once when normals are estimated.
NORMAL_PART = 100000


def _as_shape(value, name):
    """A Mesh or Cloud as given, an (N, 3) array as the Cloud of its points. A cloud that
    leaves a rigid motion undetermined is refused here, before anything is described."""
    if isinstance(value, (np.ndarray, list, tuple)):
        try:
            value = _core.Cloud(value)
        except ValueError as error:
            raise ValueError(f"The {name}: {error}") from None
    if isinstance(value, _core.Mesh):
        return value
    if not isinstance(value, _core.Cloud):
        raise TypeError(f"{name} must be a sigmesh.Mesh, a sigmesh.Cloud or an (N, 3) array, "
                        f"not {type(value).__name__}")
    points = value.points
    if len(points) < 3:
        raise ValueError(f"The {name} cloud has {len(points)} point{'s' * (len(points) != 1)}: "
                         "a rigid motion needs at least three")
    if not shape_size(value) > 0:
        raise ValueError(f"All {len(points)} points of the {name} cloud lie at one place")
    if _is_degenerate(points, 1e-9):
        raise ValueError(f"The points of the {name} cloud lie on one line: they leave the "
                         "rotation about it undetermined")
    return value


def _spots(shape, count, seed):
    """count spots and their normals: sampled on a mesh's surface, or drawn from a cloud's
    points (every one when it has no more), the same for the same seed."""
    if isinstance(shape, _core.Mesh):
        return _core.sample_surface(shape, count, seed=seed)
    points, normals = shape.points, shape.normals
    if count < len(points):
        chosen = np.sort(np.random.default_rng(seed).choice(len(points), count, replace=False))
        points, normals = points[chosen], normals[chosen]
    return points, normals


def estimated_normals(points, neighbours=NORMAL_NEIGHBOURS):
    """Unit normals of a cloud's (N, 3) points: the direction in which each point's nearest
    neighbours spread least. Their sign is arbitrary, which a fit to tangent planes ignores."""
    from scipy.spatial import cKDTree
    points = np.asarray(points, np.float64)
    tree, k = cKDTree(points), min(int(neighbours), len(points))
    normals = np.empty_like(points)
    # In parts, so that the neighbourhoods of a large cloud never fill the memory at once.
    for start in range(0, len(points), NORMAL_PART):
        part = points[start:start + NORMAL_PART]
        _, nearest = tree.query(part, k=k)
        groups = points[nearest.reshape(len(part), -1)]
        offsets = groups - groups.mean(axis=1, keepdims=True)
        _, vectors = np.linalg.eigh(np.einsum("nki,nkj->nij", offsets, offsets))
        normals[start:start + len(part)] = vectors[:, :, 0]
    return normals


def _icp_target(shape, count, seed):
    """The points the refinement pulls onto and their normals: dense samples of a mesh's
    surface with their face normals, or a cloud's points with the normals it gives (estimated
    from their neighbours where it gives none)."""
    if isinstance(shape, _core.Mesh):
        points, normals = _core.sample_surface(shape, max(4 * count, 10000), seed=seed)
        return points.astype(np.float64), normals.astype(np.float64)
    points, normals = shape.points, shape.normals
    if not (np.linalg.norm(normals, axis=1) > 0).all():
        normals = estimated_normals(points)
    return points, normals


def register(source, target, *, radius=None, spots=1000, descriptor=1, nshells=16, bandwidth=8,
             normalize=1, mutual=True, ratio=None, iterations=2000, inlier_distance=None,
             icp_iterations=30, icp_points=3000, smooth=0, seed=0, threads=0,
             max_resolution=256):
    """The rigid motion that moves the source onto the target.

    source, target: each a sigmesh.Mesh, a sigmesh.Cloud or an (N, 3) array of a cloud's
               points. A cloud's spots and refinement samples are drawn from its points.
    radius:    the descriptors' radius in mesh units, the same on both sides; None takes
               0.1 of the target's size (shape_size: the diameter of the ball about its
               vertices' centroid that holds them, which does not change when it turns),
               0.2 when either side is a cloud, whose sparser points a wider ball averages.
    spots:     surface points sampled and described on each mesh (a cloud: points drawn,
               every point when it has no more).
    descriptor, nshells, bandwidth, normalize: describe's options for the spots; types 0
               and 1 do not change when the shape turns, so only they suit registration.
    mutual, ratio: the filters of match().
    iterations: RANSAC hypotheses (triples of correspondences) tried.
    inlier_distance: how near a moved spot must come to its partner to agree, in mesh
               units; None takes a quarter of the radius.
    icp_iterations, icp_points: the refinement's steps and its source samples. It pulls
               them onto the tangent planes of the target's surface samples, or of a target
               cloud's points (by the normals the cloud gives, else estimated from each
               point's 12 nearest neighbours).
    smooth:    Mesh.smoothed steps applied to both meshes before they are described, for
               noisy scans; the refinement fits the meshes as given. Meshes only.
    seed:      the seed of every draw: the same seed gives the same result on every run.
    threads:   worker threads; 0 for every core. The result does not depend on it.
    max_resolution: the largest grid resolution per axis; the spots are described in tiles
               whose grids stay below it (describe_spots).

    Returns a Registration. ValueError for invalid arguments, for collinear spots and for
    clouds of fewer than three points, of points that are not finite, at one place or on one
    line; RuntimeError when fewer than three correspondences agree on a motion. The matrix
    is always finite.
    """
    source, target = _as_shape(source, "source"), _as_shape(target, "target")
    if descriptor not in (0, 1):
        raise ValueError(f"Descriptor type {descriptor} changes when the shape turns: use 0 or 1")
    if int(spots) < 3:
        raise ValueError(f"spots must be at least 3, not {spots}")
    size = shape_size(target)
    clouds = not (isinstance(source, _core.Mesh) and isinstance(target, _core.Mesh))
    if radius is None:
        radius = (0.2 if clouds else 0.1) * size
    radius = float(radius)
    if not (math.isfinite(radius) and radius > 0):
        raise ValueError(f"Invalid radius: {radius:g} (use a finite positive value)")
    inlier_distance = 0.25 * radius if inlier_distance is None else float(inlier_distance)
    if not (math.isfinite(inlier_distance) and inlier_distance > 0):
        raise ValueError(f"Invalid inlier distance: {inlier_distance:g}")
    options = dict(radius=radius, descriptor=descriptor, nshells=nshells, bandwidth=bandwidth,
                   normalize=normalize, max_resolution=max_resolution, threads=threads)
    source_points, source_normals = _spots(source, int(spots), seed)
    target_points, target_normals = _spots(target, int(spots), seed + 1)
    if not 0 <= int(smooth) <= 1000:
        raise ValueError(f"smooth must be 0 to 1000 steps, not {smooth}")
    if smooth and clouds:
        raise ValueError("smooth takes meshes only: a cloud has no faces to smooth along")
    source_rows = describe_spots(source.smoothed(int(smooth)) if smooth else source,
                                 source_points, source_normals, **options)
    target_rows = describe_spots(target.smoothed(int(smooth)) if smooth else target,
                                 target_points, target_normals, **options)
    pairs, _ = match(descriptor_rows(source_rows, "source descriptors"),
                     descriptor_rows(target_rows, "target descriptors"),
                     mutual=mutual, ratio=ratio, threads=threads, seed=seed, repeatable=True)
    if len(pairs) < 3:
        raise RuntimeError(f"{len(pairs)} correspondences: a rigid motion needs at least three")
    a = source_points[pairs[:, 0]].astype(np.float64)
    b = target_points[pairs[:, 1]].astype(np.float64)
    rng = np.random.default_rng(seed)
    matrix = _ransac(a, b, int(iterations), inlier_distance, rng, size)
    dense, dense_normals = _icp_target(target, int(icp_points), seed + 2)
    samples, _ = _spots(source, int(icp_points), seed + 3)
    refined, share, residual = _icp(matrix, np.asarray(samples, np.float64), dense,
                                    dense_normals, inlier_distance, int(icp_iterations))
    if not np.isfinite(refined).all():
        raise RuntimeError("The registration did not give a finite matrix")
    inliers = np.linalg.norm(_moved(refined[None], a)[0] - b, axis=1) < inlier_distance
    return Registration(refined, share, residual, a, b, inliers)


def moved_mesh(mesh, matrix):
    """A copy of the mesh (or cloud, with its normals turned) moved by a 4 x 4 rigid matrix."""
    if isinstance(mesh, _core.Cloud):
        return _core.Cloud(mesh.points @ matrix[:3, :3].T + matrix[:3, 3],
                           mesh.normals @ matrix[:3, :3].T)
    vertices = mesh.vertices @ matrix[:3, :3].T + matrix[:3, 3]
    return _core.Mesh(vertices, mesh.faces)


CLOUD_OUTPUTS = (".xyz", ".pts", ".ply")


def check_cloud_output(path):
    """ValueError unless the name is one a cloud is written as."""
    if os.path.splitext(os.fspath(path))[1].lower() not in CLOUD_OUTPUTS:
        raise ValueError(f"A cloud is written as {', '.join(CLOUD_OUTPUTS)}, not {path}")


def write_cloud(path, cloud):
    """Writes a cloud as the program reads one: .xyz or .pts lines of x y z (and nx ny nz when
    it has normals), or a binary PLY of vertices alone; under a temporary name that replaces
    `path` when whole."""
    check_cloud_output(path)
    points, normals = cloud.points, cloud.normals
    columns = points if not normals.any() else np.hstack([points, normals])
    if os.fspath(path).lower().endswith(".ply"):
        names = "xyz" if columns.shape[1] == 3 else ("x", "y", "z", "nx", "ny", "nz")
        header = "ply\nformat binary_little_endian 1.0\nelement vertex %d\n%send_header\n" % (
            len(columns), "".join(f"property float {n}\n" for n in names))
        data = header.encode() + columns.astype("<f4").tobytes()
    else:
        data = "".join(" ".join(f"{v:.17g}" for v in row) + "\n" for row in columns).encode()
    write_whole(path, data)


def draw_pairs(path, source, target, result, max_lines=300):
    """Draws the source moved by the result (left) beside the target (right), with the
    correspondences between them: those the motion keeps in green, the others in grey. When
    the registration worked the two shapes look alike and the green lines run parallel."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    moved, tv = result.transform(surface_points(source)), surface_points(target)
    offset = np.array([0.6 * (shape_size(source) + shape_size(target)), 0.0, 0.0])
    figure = plt.figure(figsize=(12, 6))
    axes = figure.add_subplot(projection="3d")
    for shape, vertices, colour in ((source, moved - offset, "tab:blue"),
                                    (target, tv, "tab:orange")):
        if isinstance(shape, _core.Cloud):
            shown = vertices[np.random.default_rng(0).permutation(len(vertices))[:5000]]
            axes.scatter(shown[:, 0], shown[:, 1], shown[:, 2], color=colour, s=1, alpha=0.3,
                         linewidths=0)
        else:
            axes.plot_trisurf(vertices[:, 0], vertices[:, 1], vertices[:, 2],
                              triangles=shape.faces, color=colour, alpha=0.3, linewidth=0)
    others = np.flatnonzero(~result.inliers)[:max_lines]
    for indices, colour, width in ((others, "0.6", 0.3), (np.flatnonzero(result.inliers),
                                                           "tab:green", 1.0)):
        starts = result.transform(result.source_spots[indices]) - offset
        for a, b in zip(starts, result.target_spots[indices]):
            axes.plot(*zip(a, b), color=colour, linewidth=width)
    everything = np.vstack([moved - offset, tv])
    low, high = everything.min(axis=0), everything.max(axis=0)
    axes.set_xlim(low[0], high[0])
    axes.set_ylim(low[1], high[1])
    axes.set_zlim(low[2], high[2])
    axes.set_box_aspect(np.maximum(high - low, 1e-3 * (high - low).max()))
    axes.view_init(elev=20, azim=-90)
    axes.set_axis_off()
    axes.set_title(f"source moved onto the target (left) and the target (right): "
                   f"{int(result.inliers.sum())} of {len(result.inliers)} correspondences kept, "
                   f"overlap {result.inlier_share:.0%}")
    # Written whole, as the other outputs are; the temporary name keeps the format's extension.
    with replacing(path, os.path.splitext(path)[1]) as name:
        figure.savefig(name, dpi=100, bbox_inches="tight")
    plt.close(figure)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m sigmesh.register",
        description="Prints the 4 x 4 matrix that moves SOURCE onto TARGET (rigid motion).")
    parser.add_argument("source", help="the mesh or point cloud to move")
    parser.add_argument("target", help="the mesh or point cloud it is moved onto")
    parser.add_argument("-o", "--output", help="write the moved source here (a cloud as .xyz, "
                        ".pts or .ply points)")
    parser.add_argument("--picture", help="draw both shapes with their correspondences (PNG)")
    parser.add_argument("--radius", type=float, help="descriptor radius in mesh units "
                        "(default 0.1 of the target's size, 0.2 with a cloud)")
    parser.add_argument("--spots", type=int, default=1000, help="spots per mesh (1000)")
    parser.add_argument("--nshells", type=int, default=16, help="shells per descriptor (16)")
    parser.add_argument("--bandwidth", type=int, default=8, help="bandwidth (8)")
    parser.add_argument("--iterations", type=int, default=2000, help="RANSAC hypotheses (2000)")
    parser.add_argument("--smooth", type=int, default=0,
                        help="smoothing steps before describing, for noisy scans (0)")
    parser.add_argument("--seed", type=int, default=0, help="seed of every draw (0)")
    parser.add_argument("--threads", type=int, default=0, help="threads, 0 for every core")
    args = parser.parse_args(argv)
    try:
        source, target = read_surface(args.source), read_surface(args.target)
        if args.output and isinstance(source, _core.Cloud):
            check_cloud_output(args.output)
        result = register(source, target, radius=args.radius, spots=args.spots,
                          nshells=args.nshells, bandwidth=args.bandwidth,
                          iterations=args.iterations, smooth=args.smooth, seed=args.seed,
                          threads=args.threads)
        for row in result.matrix:
            print(" ".join(f"{value:.9g}" for value in row))
        print(f"inlier share {result.inlier_share:.4f}, residual {result.residual:.6g}")
        if args.output:
            moved = moved_mesh(source, result.matrix)
            if isinstance(moved, _core.Cloud):
                write_cloud(args.output, moved)
            else:
                moved.write(args.output)
        if args.picture:
            draw_pairs(args.picture, source, target, result)
    except (OSError, ValueError, TypeError) as error:
        print(f"sigmesh.register: {error}", file=sys.stderr)
        return 1
    except RuntimeError as error:
        print(f"sigmesh.register: {error}", file=sys.stderr)
        return 255
    return 0


if __name__ == "__main__":
    sys.exit(main())
