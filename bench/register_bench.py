"""Registration and correspondence benchmark: sigmesh.register beside Open3D's FPFH features
with registration_ransac_based_on_feature_matching, on the same pairs in the same run.

    PYTHONPATH=build/python python3 bench/register_bench.py [--radii 0.05,0.1,0.2] [--meshes N]
    PYTHONPATH=build/python python3 bench/register_bench.py --match 100000
    PYTHONPATH=build/python python3 bench/register_bench.py --make-pair MESH OUT

Pairs are built from the meshes Debian ships (CGAL's demo data, else the repository's knot):
each mesh against a turned and moved copy, a turned copy re-tessellated, and that copy with
vertex noise. A pair is registered when the rotation is within 5 degrees and the translation
within 1 % of the diagonal. Correspondence precision: the share of nearest-descriptor matches
of 500 spots whose partner lies within 0.05 of the diagonal from the true spot.
--match times match() with the k-d tree and the graph index on N x N descriptor rows.
--make-pair writes a turned, re-tessellated copy of a mesh (the README's example).
"""

import argparse
import os
import sys
import tarfile
import tempfile
import time

import numpy as np

import sigmesh
from sigmesh.spots import shape_size

CGAL_DATA = "/usr/share/doc/libcgal-demo/data.tar.gz"
# Shapes without a symmetry that would make a mirrored or turned pose fit as well.
CGAL_MESHES = ["armadillo", "camel", "cow", "elephant", "fandisk", "bull", "femur", "hand",
               "homer", "dino"]
KNOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "knot.off")


def debian_meshes(folder, count):
    paths = []
    if os.path.exists(CGAL_DATA):
        with tarfile.open(CGAL_DATA) as archive:
            for name in CGAL_MESHES[:count]:
                member = archive.getmember(f"data/meshes/{name}.off")
                member.name = os.path.basename(member.name)
                archive.extract(member, folder)
                paths.append(os.path.join(folder, member.name))
    return paths or [KNOT]


def random_motion(rng, size):
    from scipy.spatial.transform import Rotation
    matrix = np.eye(4)
    matrix[:3, :3] = Rotation.random(random_state=rng.integers(2 ** 31)).as_matrix()
    matrix[:3, 3] = rng.uniform(-size, size, 3)
    return matrix


def open3d_mesh(mesh):
    import open3d as o3d
    return o3d.geometry.TriangleMesh(o3d.utility.Vector3dVector(mesh.vertices),
                                     o3d.utility.Vector3iVector(mesh.faces))


def retessellate(mesh):
    """The same surface with other triangles: split every face into four, then decimate back
    to the face count (Open3D's quadric decimation), which moves every vertex."""
    o = open3d_mesh(mesh).subdivide_midpoint(1)
    o = o.simplify_quadric_decimation(len(mesh.faces))
    o.remove_degenerate_triangles()
    o.remove_duplicated_triangles()
    o.remove_unreferenced_vertices()
    o.remove_non_manifold_edges()
    return sigmesh.Mesh(np.asarray(o.vertices), np.asarray(o.triangles))


def moved(mesh, matrix, noise=0.0, rng=None):
    vertices = mesh.vertices @ matrix[:3, :3].T + matrix[:3, 3]
    if noise:
        vertices = vertices + rng.normal(0.0, noise, vertices.shape)
    return sigmesh.Mesh(vertices, mesh.faces)


def make_pairs(paths, seed):
    rng = np.random.default_rng(seed)
    pairs = []
    for path in paths:
        mesh = sigmesh.read_mesh(path)
        size = shape_size(mesh)
        fine = retessellate(mesh)
        for variant in ("turned", "re-tessellated", "noisy"):
            truth = random_motion(rng, size)
            if variant == "turned":
                target = moved(mesh, truth)
            else:
                target = moved(fine, truth, 0.002 * size if variant == "noisy" else 0.0, rng)
            pairs.append((os.path.basename(path), variant, mesh, target, truth, size))
    return pairs


def pose_error(matrix, truth):
    """(degrees, translation) between two rigid motions, the translation of the source's
    origin."""
    relative = matrix[:3, :3] @ truth[:3, :3].T
    angle = np.degrees(np.arccos(np.clip((np.trace(relative) - 1) / 2, -1, 1)))
    return angle, np.linalg.norm(matrix[:3, 3] - truth[:3, 3])


def registered(matrix, truth, mesh, size):
    angle, _ = pose_error(matrix, truth)
    # The translation is judged at the shape, not at the coordinates' origin.
    centre = np.append(mesh.vertices.mean(axis=0), 1.0)
    offset = np.linalg.norm((matrix @ centre - truth @ centre)[:3])
    return angle <= 5.0 and offset <= 0.01 * size


def ours(source, target, radius, seed):
    start = time.perf_counter()
    result = sigmesh.register(source, target, radius=radius, seed=seed)
    return result.matrix, time.perf_counter() - start


def open3d_cloud(mesh, count, seed):
    import open3d as o3d
    points, normals = sigmesh.sample_surface(mesh, count, seed=seed)
    cloud = o3d.geometry.PointCloud(o3d.utility.Vector3dVector(points.astype(np.float64)))
    cloud.normals = o3d.utility.Vector3dVector(normals.astype(np.float64))
    return cloud


def open3d_features(cloud, radius):
    import open3d as o3d
    return o3d.pipelines.registration.compute_fpfh_feature(
        cloud, o3d.geometry.KDTreeSearchParamHybrid(radius=radius, max_nn=100))


def theirs(source, target, radius, seed, spots=1000):
    """Open3D's documented global registration with the same number of spots and the same
    feature radius, refined by its point-to-plane ICP."""
    import open3d as o3d
    registration = o3d.pipelines.registration
    o3d.utility.random.seed(seed)
    start = time.perf_counter()
    a, b = open3d_cloud(source, spots, seed), open3d_cloud(target, spots, seed + 1)
    fa, fb = open3d_features(a, radius), open3d_features(b, radius)
    distance = 0.25 * radius
    result = registration.registration_ransac_based_on_feature_matching(
        a, b, fa, fb, True, distance,
        registration.TransformationEstimationPointToPoint(False), 3,
        [registration.CorrespondenceCheckerBasedOnEdgeLength(0.9),
         registration.CorrespondenceCheckerBasedOnDistance(distance)],
        registration.RANSACConvergenceCriteria(100000, 0.999))
    dense = open3d_cloud(target, 12000, seed + 2)
    refined = registration.registration_icp(
        open3d_cloud(source, 3000, seed + 3), dense, distance, result.transformation,
        registration.TransformationEstimationPointToPlane())
    return np.asarray(refined.transformation), time.perf_counter() - start


def precision(source, target, truth, radius, size, seed, count=500):
    """Correspondence precision of both descriptors at this radius: (sigmesh, FPFH)."""
    from scipy.spatial import cKDTree
    pa, na = sigmesh.sample_surface(source, count, seed=seed)
    pb, nb = sigmesh.sample_surface(target, 2000, seed=seed + 1)
    truth_a = pa @ truth[:3, :3].T + truth[:3, 3]
    shares = []
    da = sigmesh.describe_spots(source, pa, na, radius=radius)
    db = sigmesh.describe_spots(target, pb, nb, radius=radius)
    nearest = cKDTree(db).query(da)[1]
    shares.append(np.mean(np.linalg.norm(pb[nearest] - truth_a, axis=1) < 0.05 * size))
    import open3d as o3d
    both = open3d_cloud(source, count, seed), open3d_cloud(target, 2000, seed + 1)
    fa, fb = (np.asarray(open3d_features(c, radius).data).T for c in both)
    nearest = cKDTree(fb).query(fa)[1]
    pb3 = np.asarray(both[1].points)
    shares.append(np.mean(np.linalg.norm(pb3[nearest] - truth_a, axis=1) < 0.05 * size))
    del o3d
    return shares


def compare(args):
    with tempfile.TemporaryDirectory() as folder:
        pairs = make_pairs(debian_meshes(folder, args.meshes), args.seed)
    radii = [float(r) for r in args.radii.split(",")]
    print(f"{len(pairs)} pairs ({len(pairs) // 3} meshes: turned, re-tessellated, noisy 0.2 %)")
    print("radius/size  method    registered  s/pair   precision (turned, re-tess., noisy)")
    for fraction in radii:
        rows = {"sigmesh": [[], [], []], "open3d": [[], [], []]}
        for name, variant, source, target, truth, size in pairs:
            radius = fraction * size
            for method, run in (("sigmesh", ours), ("open3d", theirs)):
                matrix, seconds = run(source, target, radius, args.seed)
                rows[method][0].append(registered(matrix, truth, source, size))
                rows[method][1].append(seconds)
            shares = precision(source, target, truth, radius, size, args.seed)
            for method, share in zip(rows, shares):
                rows[method][2].append((variant, share))
            if args.verbose:
                print(f"  {name} {variant}: ours {rows['sigmesh'][0][-1]}, "
                      f"open3d {rows['open3d'][0][-1]}, precision {shares}", flush=True)
        for method, (ok, seconds, shares) in rows.items():
            per_variant = [np.mean([s for v, s in shares if v == variant])
                           for variant in ("turned", "re-tessellated", "noisy")]
            print(f"{fraction:<12g} {method:<9} {np.mean(ok):>9.0%}  {np.mean(seconds):7.3f}   "
                  + "  ".join(f"{p:.0%}" for p in per_variant), flush=True)


def time_match(count, seed):
    from sigmesh.match import match
    mesh = sigmesh.read_mesh(KNOT)
    radius = 0.1 * shape_size(mesh)
    pa, _ = sigmesh.sample_surface(mesh, count, seed=seed)
    pb, _ = sigmesh.sample_surface(mesh, count, seed=seed + 1)
    for nshells, bandwidth in ((8, 2), (16, 8), (32, 16)):
        da = sigmesh.describe(mesh, pa, descriptor=1, nshells=nshells, bandwidth=bandwidth,
                              radius=radius, normalize=1)
        db = sigmesh.describe(mesh, pb, descriptor=1, nshells=nshells, bandwidth=bandwidth,
                              radius=radius, normalize=1)
        found = {}
        for method in ("kdtree", "hnsw"):
            start = time.perf_counter()
            found[method], _ = match(da, db, mutual=False, method=method)
            print(f"{count} x {count} rows of {da.shape[1]}: {method} "
                  f"{time.perf_counter() - start:.2f} s", flush=True)
        print(f"  graph's recall of the exact nearest: "
              f"{np.mean(found['kdtree'][:, 1] == found['hnsw'][:, 1]):.4f}")


def make_pair(path, out, seed):
    mesh = sigmesh.read_mesh(path)
    rng = np.random.default_rng(seed)
    truth = random_motion(rng, shape_size(mesh))
    moved(retessellate(mesh), truth).write(out)
    print("true motion:")
    for row in truth:
        print(" ".join(f"{v:.9g}" for v in row))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--radii", default="0.05,0.1,0.2", help="radii as shares of the size")
    parser.add_argument("--meshes", type=int, default=10, help="Debian meshes to use (10)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--match", type=int, metavar="N", help="time match() on N x N rows")
    parser.add_argument("--make-pair", nargs=2, metavar=("MESH", "OUT"))
    parser.add_argument("-v", "--verbose", action="store_true", help="every pair's outcome")
    args = parser.parse_args()
    if args.match:
        time_match(args.match, args.seed)
    elif args.make_pair:
        make_pair(*args.make_pair, args.seed)
    else:
        compare(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
