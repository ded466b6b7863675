"""Rigid registration of one mesh onto another by descriptor correspondences.

    python3 -m sigmesh.register SOURCE TARGET [-o moved.off] [--picture pairs.png]

Spots sampled on both surfaces are described at a radius in mesh units, matched in
descriptor space, and the rigid motion that most matches agree on (RANSAC over triples of
correspondences, each fitted by the library's point-set alignment) is refined by ICP
against the target's surface. Prints the 4 x 4 matrix that moves SOURCE onto TARGET.
"""

import argparse
import dataclasses
import math
import sys

import numpy as np

from . import _core
from .match import descriptor_rows, match
from .spots import _is_degenerate, align_points, describe_spots, shape_size


@dataclasses.dataclass
class Registration:
    """The result of register(): `matrix` (4 x 4, acting on column vectors) moves the source
    onto the target; `inlier_share` is the share of the source's surface samples that the
    motion brings within the inlier distance of the target's surface (the overlap);
    `residual` is the root-mean-square distance of those samples from the target's surface.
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


def register(source, target, *, radius=None, spots=1000, descriptor=1, nshells=16, bandwidth=8,
             normalize=1, mutual=True, ratio=None, iterations=2000, inlier_distance=None,
             icp_iterations=30, icp_points=3000, smooth=0, seed=0, threads=0,
             max_resolution=256):
    """The rigid motion that moves the source mesh onto the target mesh.

    radius:    the descriptors' radius in mesh units, the same on both meshes; None takes
               0.1 of the target's size (shape_size: the diameter of the ball about its
               vertices' centroid that holds them, which does not change when it turns).
    spots:     surface points sampled and described on each mesh.
    descriptor, nshells, bandwidth, normalize: describe's options for the spots; types 0
               and 1 do not change when the shape turns, so only they suit registration.
    mutual, ratio: the filters of match().
    iterations: RANSAC hypotheses (triples of correspondences) tried.
    inlier_distance: how near a moved spot must come to its partner to agree, in mesh
               units; None takes a quarter of the radius.
    icp_iterations, icp_points: the refinement's steps and its source samples.
    smooth:    Mesh.smoothed steps applied to both meshes before they are described, for
               noisy scans; the refinement fits the meshes as given.
    seed:      the seed of every draw: the same seed gives the same result on every run.
    threads:   worker threads; 0 for every core. The result does not depend on it.
    max_resolution: the largest grid resolution per axis; the spots are described in tiles
               whose grids stay below it (describe_spots).

    Returns a Registration. ValueError for invalid arguments and for collinear spots;
    RuntimeError when fewer than three correspondences agree on a motion. The matrix is
    always finite.
    """
    for mesh, name in ((source, "source"), (target, "target")):
        if not isinstance(mesh, _core.Mesh):
            raise TypeError(f"{name} must be a sigmesh.Mesh, not {type(mesh).__name__}")
    if descriptor not in (0, 1):
        raise ValueError(f"Descriptor type {descriptor} changes when the shape turns: use 0 or 1")
    if int(spots) < 3:
        raise ValueError(f"spots must be at least 3, not {spots}")
    size = shape_size(target)
    radius = 0.1 * size if radius is None else float(radius)
    if not (math.isfinite(radius) and radius > 0):
        raise ValueError(f"Invalid radius: {radius:g} (use a finite positive value)")
    inlier_distance = 0.25 * radius if inlier_distance is None else float(inlier_distance)
    if not (math.isfinite(inlier_distance) and inlier_distance > 0):
        raise ValueError(f"Invalid inlier distance: {inlier_distance:g}")
    options = dict(radius=radius, descriptor=descriptor, nshells=nshells, bandwidth=bandwidth,
                   normalize=normalize, max_resolution=max_resolution, threads=threads)
    source_points, source_normals = _core.sample_surface(source, int(spots), seed=seed)
    target_points, target_normals = _core.sample_surface(target, int(spots), seed=seed + 1)
    if not 0 <= int(smooth) <= 1000:
        raise ValueError(f"smooth must be 0 to 1000 steps, not {smooth}")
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
    dense, dense_normals = _core.sample_surface(target, max(4 * int(icp_points), 10000),
                                                seed=seed + 2)
    samples, _ = _core.sample_surface(source, int(icp_points), seed=seed + 3)
    refined, share, residual = _icp(matrix, samples.astype(np.float64), dense.astype(np.float64),
                             dense_normals.astype(np.float64), inlier_distance,
                             int(icp_iterations))
    if not np.isfinite(refined).all():
        raise RuntimeError("The registration did not give a finite matrix")
    inliers = np.linalg.norm(_moved(refined[None], a)[0] - b, axis=1) < inlier_distance
    return Registration(refined, share, residual, a, b, inliers)


def moved_mesh(mesh, matrix):
    """A copy of the mesh moved by a 4 x 4 rigid matrix."""
    vertices = mesh.vertices @ matrix[:3, :3].T + matrix[:3, 3]
    return _core.Mesh(vertices, mesh.faces)


def draw_pairs(path, source, target, result, max_lines=300):
    """Draws the source moved by the result (left) beside the target (right), with the
    correspondences between them: those the motion keeps in green, the others in grey. When
    the registration worked the two shapes look alike and the green lines run parallel."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    moved, tv = result.transform(source.vertices), target.vertices
    offset = np.array([0.6 * (shape_size(source) + shape_size(target)), 0.0, 0.0])
    figure = plt.figure(figsize=(12, 6))
    axes = figure.add_subplot(projection="3d")
    for vertices, faces, colour in ((moved - offset, source.faces, "tab:blue"),
                                    (tv, target.faces, "tab:orange")):
        axes.plot_trisurf(vertices[:, 0], vertices[:, 1], vertices[:, 2], triangles=faces,
                          color=colour, alpha=0.3, linewidth=0)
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
    figure.savefig(path, dpi=100, bbox_inches="tight")
    plt.close(figure)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m sigmesh.register",
        description="Prints the 4 x 4 matrix that moves SOURCE onto TARGET (rigid motion).")
    parser.add_argument("source", help="the mesh to move")
    parser.add_argument("target", help="the mesh it is moved onto")
    parser.add_argument("-o", "--output", help="write the moved source mesh here")
    parser.add_argument("--picture", help="draw both meshes with their correspondences (PNG)")
    parser.add_argument("--radius", type=float, help="descriptor radius in mesh units "
                        "(default 0.1 of the target's size)")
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
        from . import read_mesh
        source, target = read_mesh(args.source), read_mesh(args.target)
        result = register(source, target, radius=args.radius, spots=args.spots,
                          nshells=args.nshells, bandwidth=args.bandwidth,
                          iterations=args.iterations, smooth=args.smooth, seed=args.seed,
                          threads=args.threads)
        for row in result.matrix:
            print(" ".join(f"{value:.9g}" for value in row))
        print(f"inlier share {result.inlier_share:.4f}, residual {result.residual:.6g}")
        if args.output:
            moved_mesh(source, result.matrix).write(args.output)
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
