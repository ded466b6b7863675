"""Registration and correspondence benchmark: sigmesh.register beside Open3D's FPFH features
with registration_ransac_based_on_feature_matching, on the same pairs in the same run.

    PYTHONPATH=build/python python3 bench/register_bench.py [--radii 0.05,0.1,0.2] [--meshes N]
    PYTHONPATH=build/python python3 bench/register_bench.py --match 100000
    PYTHONPATH=build/python python3 bench/register_bench.py --make-pair MESH OUT
    PYTHONPATH=build/python python3 bench/register_bench.py --settings
    PYTHONPATH=build/python python3 bench/register_bench.py --clouds 10000

Pairs are built from the meshes Debian ships (CGAL's demo data, else the repository's knot):
each mesh against a turned and moved copy, a turned copy re-tessellated, and that copy with
vertex noise. A pair is registered when the rotation is within 5 degrees and the translation
within 1 % of the diagonal. Correspondence precision: the share of nearest-descriptor matches
of 500 spots whose partner lies within 0.05 of the diagonal from the true spot.
--match times match() with the k-d tree and the graph index on N x N descriptor rows.
--make-pair writes a turned, re-tessellated copy of a mesh (the README's example).
--clouds N registers clouds of N points drawn from both sides of every pair, and each mesh
against the other side's cloud, by the share registered and the time per pair.
--settings compares descriptor settings (type, normalization, shells, bandwidth, tile grid)
by precision and time per spot, from which register()'s defaults are chosen.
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
    return o3d.geometry.TriangleMesh(o3d.utility.Vector3dVector(np.array(mesh.vertices)),
                                     o3d.utility.Vector3iVector(np.array(mesh.faces)))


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


# Open3D is run twice: as its tutorial does (features of the spots alone, at most 100
# neighbours each), and at its best precision, with the spots' features computed on a cloud
# four times denser without a cap on the neighbours, which would shrink the radius.
OPEN3D_SETTINGS = {"open3d": (1, 100), "open3d-dense": (4, 2000)}


def open3d_cloud(points, normals=None):
    import open3d as o3d
    cloud = o3d.geometry.PointCloud(o3d.utility.Vector3dVector(np.asarray(points, np.float64)))
    if normals is not None:
        cloud.normals = o3d.utility.Vector3dVector(np.asarray(normals, np.float64))
    return cloud


def open3d_spots(mesh, count, radius, seed, setting):
    """`count` spots sampled on the mesh as an Open3D cloud with their FPFH features."""
    import open3d as o3d
    density, neighbours = OPEN3D_SETTINGS[setting]
    points, normals = sigmesh.sample_surface(mesh, density * count, seed=seed)
    dense = open3d_cloud(points, normals)
    features = o3d.pipelines.registration.compute_fpfh_feature(
        dense, o3d.geometry.KDTreeSearchParamHybrid(radius=radius, max_nn=neighbours))
    spots = o3d.pipelines.registration.Feature()
    spots.data = np.asarray(features.data)[:, :count]
    return open3d_cloud(points[:count], normals[:count]), spots


def theirs(source, target, radius, seed, setting, spots=1000):
    """Open3D's documented global registration with the same number of spots and the same
    feature radius, refined by its point-to-plane ICP."""
    import open3d as o3d
    registration = o3d.pipelines.registration
    o3d.utility.random.seed(seed)
    start = time.perf_counter()
    a, fa = open3d_spots(source, spots, radius, seed, setting)
    b, fb = open3d_spots(target, spots, radius, seed + 1, setting)
    distance = 0.25 * radius
    result = registration.registration_ransac_based_on_feature_matching(
        a, b, fa, fb, True, distance,
        registration.TransformationEstimationPointToPoint(False), 3,
        [registration.CorrespondenceCheckerBasedOnEdgeLength(0.9),
         registration.CorrespondenceCheckerBasedOnDistance(distance)],
        registration.RANSACConvergenceCriteria(100000, 0.999))
    dense = open3d_cloud(*sigmesh.sample_surface(target, 12000, seed=seed + 2))
    samples, _ = sigmesh.sample_surface(source, 3000, seed=seed + 3)
    refined = registration.registration_icp(
        open3d_cloud(samples), dense, distance, result.transformation,
        registration.TransformationEstimationPointToPlane())
    return np.asarray(refined.transformation), time.perf_counter() - start


def precision(source, target, truth, radius, size, seed, count=500):
    """Correspondence precision at this radius: sigmesh's, then FPFH's in every setting."""
    from scipy.spatial import cKDTree
    pa, na = sigmesh.sample_surface(source, count, seed=seed)
    pb, nb = sigmesh.sample_surface(target, 2000, seed=seed + 1)
    truth_a = pa @ truth[:3, :3].T + truth[:3, 3]
    shares = []
    da = sigmesh.describe_spots(source, pa, na, radius=radius)
    db = sigmesh.describe_spots(target, pb, nb, radius=radius)
    nearest = cKDTree(db).query(da)[1]
    shares.append(np.mean(np.linalg.norm(pb[nearest] - truth_a, axis=1) < 0.05 * size))
    # The same spots for FPFH: sample_surface draws the first points of a longer draw alike.
    for setting in OPEN3D_SETTINGS:
        _, fa = open3d_spots(source, count, radius, seed, setting)
        cb, fb = open3d_spots(target, 2000, radius, seed + 1, setting)
        nearest = cKDTree(np.asarray(fb.data).T).query(np.asarray(fa.data).T)[1]
        found = np.asarray(cb.points)[nearest]
        shares.append(np.mean(np.linalg.norm(found - truth_a, axis=1) < 0.05 * size))
    return shares


def compare(args):
    with tempfile.TemporaryDirectory() as folder:
        pairs = make_pairs(debian_meshes(folder, args.meshes), args.seed)
    radii = [float(r) for r in args.radii.split(",")]
    print(f"{len(pairs)} pairs ({len(pairs) // 3} meshes: turned, re-tessellated, noisy 0.2 %)")
    print("radius/size  method   registered  s/pair   precision (turned, re-tess., noisy)")
    for fraction in radii:
        methods = ["sigmesh", *OPEN3D_SETTINGS]
        rows = {method: [[], [], []] for method in methods}
        for name, variant, source, target, truth, size in pairs:
            radius = fraction * size
            for method in methods:
                if method == "sigmesh":
                    matrix, seconds = ours(source, target, radius, args.seed)
                else:
                    matrix, seconds = theirs(source, target, radius, args.seed, method)
                rows[method][0].append(registered(matrix, truth, source, size))
                rows[method][1].append(seconds)
            shares = precision(source, target, truth, radius, size, args.seed)
            for method, share in zip(rows, shares):
                rows[method][2].append((variant, share))
            if args.verbose:
                print(f"  {name} {variant}: registered "
                      f"{[rows[m][0][-1] for m in methods]}, precision {shares}", flush=True)
        for method, (ok, seconds, shares) in rows.items():
            per_variant = [np.mean([s for v, s in shares if v == variant])
                           for variant in ("turned", "re-tessellated", "noisy")]
            print(f"{fraction:<12g} {method:<13} {np.mean(ok):>5.0%}  {np.mean(seconds):7.3f}   "
                  + "  ".join(f"{p:.0%}" for p in per_variant), flush=True)


def compare_clouds(args):
    with tempfile.TemporaryDirectory() as folder:
        pairs = make_pairs(debian_meshes(folder, args.meshes), args.seed)
    print(f"{len(pairs)} pairs, clouds of {args.clouds} points drawn from each side")
    print("radius/size  source onto target  registered  s/pair")
    for fraction in [float(r) for r in args.radii.split(",")]:
        rows = {}
        for _, _, source, target, truth, size in pairs:
            clouds = [sigmesh.Cloud(sigmesh.sample_surface(mesh, args.clouds,
                                                          seed=args.seed + k)[0])
                      for k, mesh in enumerate((source, target))]
            for name, a, b in (("cloud onto cloud", *clouds),
                               ("mesh onto cloud", source, clouds[1]),
                               ("cloud onto mesh", clouds[0], target)):
                try:
                    matrix, seconds = ours(a, b, fraction * size, args.seed)
                    ok = registered(matrix, truth, source, size)
                except RuntimeError:
                    ok, seconds = False, float("nan")
                rows.setdefault(name, []).append((ok, seconds))
        for name, outcomes in rows.items():
            ok, seconds = np.array(outcomes).T
            print(f"{fraction:<12g} {name:<19} {np.mean(ok):>9.0%}  {np.nanmean(seconds):7.3f}",
                  flush=True)


# Descriptor settings compared by --settings: (type, normalize, shells, bandwidth, tile grid,
# smoothing steps).
SETTINGS = [(1, 1, 16, 8, 256, 0), (1, 1, 32, 16, 256, 0), (1, 1, 8, 4, 256, 0),
            (1, 1, 16, 4, 256, 0), (1, 1, 24, 8, 256, 0), (1, 0, 16, 8, 256, 0),
            (0, 1, 16, 1, 256, 0), (0, 1, 32, 1, 256, 0), (1, 1, 16, 8, 128, 0),
            (1, 1, 16, 8, 512, 0), (1, 1, 16, 8, 256, 1), (1, 1, 16, 8, 256, 3)]


def compare_settings(args):
    """Correspondence precision and describe time per spot of every setting at every radius,
    on the turned and the noisy pairs."""
    from scipy.spatial import cKDTree
    with tempfile.TemporaryDirectory() as folder:
        pairs = [p for p in make_pairs(debian_meshes(folder, args.meshes), args.seed)
                 if p[1] != "re-tessellated"]
    print("radius/size  type norm shells bandw. grid smooth  precision (turned, noisy)  ms/spot")
    for fraction in [float(r) for r in args.radii.split(",")]:
        for descriptor, normalize, nshells, bandwidth, grid, smooth in SETTINGS:
            shares, seconds, spots = {"turned": [], "noisy": []}, 0.0, 0
            for _, variant, source, target, truth, size in pairs:
                pa, na = sigmesh.sample_surface(source, 500, seed=args.seed)
                pb, nb = sigmesh.sample_surface(target, 2000, seed=args.seed + 1)
                options = dict(radius=fraction * size, descriptor=descriptor, nshells=nshells,
                               bandwidth=bandwidth, normalize=normalize, max_resolution=grid)
                start = time.perf_counter()
                da = sigmesh.describe_spots(source.smoothed(smooth), pa, na, **options)
                db = sigmesh.describe_spots(target.smoothed(smooth), pb, nb, **options)
                seconds, spots = seconds + time.perf_counter() - start, spots + len(pa) + len(pb)
                found = pb[cKDTree(db).query(da)[1]]
                truth_a = pa @ truth[:3, :3].T + truth[:3, 3]
                shares[variant].append(np.mean(np.linalg.norm(found - truth_a, axis=1)
                                               < 0.05 * size))
            print(f"{fraction:<12g} {descriptor:>4} {normalize:>4} {nshells:>6} {bandwidth:>6} "
                  f"{grid:>5} {smooth:>6}   {np.mean(shares['turned']):>6.0%} "
                  f"{np.mean(shares['noisy']):>6.0%}"
                  f"              {1000 * seconds / spots:.3f}", flush=True)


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
    parser.add_argument("--settings", action="store_true",
                        help="compare descriptor settings for the defaults")
    parser.add_argument("--clouds", type=int, metavar="N",
                        help="register clouds of N points drawn from the pairs")
    parser.add_argument("-v", "--verbose", action="store_true", help="every pair's outcome")
    args = parser.parse_args()
    if args.match:
        time_match(args.match, args.seed)
    elif args.make_pair:
        make_pair(*args.make_pair, args.seed)
    elif args.settings:
        compare_settings(args)
    elif args.clouds:
        compare_clouds(args)
    else:
        compare(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
