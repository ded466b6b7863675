#!/usr/bin/env python3
"""How close the descriptors of a point cloud come to the mesh's, against the cloud's density.

    PYTHONPATH=build/python python3 bench/cloud_bench.py [--meshes knot,fandisk,bull]
        [--densities 0.25,0.5,1,2,4,8,16] [--points 40] [--fpfh-points 10000] [--threads 0]

For every mesh (examples/knot.off, and meshes of Debian's CGAL data when libcgal-demo is
installed), samples clouds from its surface at increasing densities, uniformly by area
(sigmesh.sample_surface) and by Poisson-disk sampling (Open3D), describes each cloud and the
mesh at the same query points on the surface with type-1 descriptors (-sig 1, every other
option the program's default) and the mesh's world radius, and prints the relative difference
|d_cloud - d_mesh| / |d_mesh| (median and largest over the points) against the points per
voxel: the cloud's points per voxel-sized patch of surface, N * voxel^2 / area, with the
voxel the grid's spacing (radius / nshells).

Then the time per descriptor of the program's run (describe) and of Open3D's FPFH at the same
radius, on a Poisson-disk cloud of --fpfh-points points with normals estimated at that radius.
"""

import argparse
import os
import tarfile
import tempfile
import time

import numpy as np

import sigmesh
from sigmesh import _core
from sigmesh.descriptors import options_of

try:
    import open3d
except ImportError:
    open3d = None

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
CGAL_DATA = "/usr/share/doc/libcgal-dev/data.tar.gz"


def read_meshes(names, work):
    meshes = []
    archive = tarfile.open(CGAL_DATA) if os.path.exists(CGAL_DATA) else None
    for name in names:
        if name == "knot":
            meshes.append((name, sigmesh.read_mesh(os.path.join(ROOT, "examples", "knot.off"))))
            continue
        if archive is None:
            print(f"{name}: skipped, needs Debian's CGAL data (libcgal-demo)")
            continue
        path = os.path.join(work, name + ".off")
        with open(path, "wb") as f:
            f.write(archive.extractfile(f"data/meshes/{name}.off").read())
        meshes.append((name, sigmesh.read_mesh(path)))
    return meshes


def area(mesh):
    v, f = mesh.vertices, mesh.faces
    return 0.5 * np.linalg.norm(np.cross(v[f[:, 1]] - v[f[:, 0]], v[f[:, 2]] - v[f[:, 0]]),
                                axis=1).sum()


def open3d_mesh(mesh):
    result = open3d.geometry.TriangleMesh(open3d.utility.Vector3dVector(np.array(mesh.vertices)),
                                          open3d.utility.Vector3iVector(np.array(mesh.faces)))
    result.compute_vertex_normals()
    return result


def relative_differences(values, reference):
    return np.linalg.norm(values - reference, axis=1) / np.linalg.norm(reference, axis=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--meshes", default="knot,fandisk,bull")
    parser.add_argument("--densities", default="0.25,0.5,1,2,4,8,16",
                        help="points per voxel-sized patch of surface")
    parser.add_argument("--points", type=int, default=40, help="query points per mesh")
    parser.add_argument("--fpfh-points", type=int, default=10000)
    parser.add_argument("--threads", type=int, default=0, help="describe's threads; 0: all")
    options = parser.parse_args()
    densities = [float(d) for d in options.densities.split(",")]
    print(f"{len(os.sched_getaffinity(0))} cores; load average {os.getloadavg()[0]:.1f}; "
          f"Open3D {'present' if open3d else 'absent (no Poisson-disk clouds, no FPFH)'}")

    with tempfile.TemporaryDirectory() as work:
        for name, mesh in read_meshes(options.meshes.split(","), work):
            radius = _core.run_radius(mesh, options_of(), name)
            voxel = radius / 32
            surface = area(mesh)
            queries, _ = sigmesh.sample_surface(mesh, options.points, seed=1)
            run = dict(descriptor=1, radius=radius, threads=options.threads)
            reference = sigmesh.describe(mesh, queries, **run)
            print(f"\n{name}: {len(mesh.faces)} triangles, radius {radius:.4g}, voxel {voxel:.4g}, "
                  f"{surface / voxel ** 2:.0f} voxel-sized patches of surface")
            print(f"{'sampling':>9} {'points':>8} {'per voxel':>9} {'median diff':>11} "
                  f"{'largest diff':>12}")
            for density in densities:
                count = max(1, int(round(density * surface / voxel ** 2)))
                clouds = [("uniform", sigmesh.sample_surface(mesh, count, seed=7)[0])]
                if open3d:
                    poisson = open3d_mesh(mesh).sample_points_poisson_disk(count)
                    clouds.append(("poisson", np.asarray(poisson.points)))
                for sampling, points in clouds:
                    values = sigmesh.describe(points.astype(np.float64), queries, **run)
                    diff = relative_differences(values, reference)
                    print(f"{sampling:>9} {len(points):>8} {len(points) * voxel ** 2 / surface:>9.2f} "
                          f"{np.median(diff):>11.2%} {diff.max():>12.2%}")
            if open3d:
                time_fpfh(mesh, queries, radius, options)


def time_fpfh(mesh, queries, radius, options):
    cloud = open3d_mesh(mesh).sample_points_poisson_disk(options.fpfh_points)
    points = np.asarray(cloud.points)
    start = time.perf_counter()
    values = sigmesh.describe(points, queries, descriptor=1, radius=radius, threads=options.threads)
    ours = (time.perf_counter() - start) / len(values)
    start = time.perf_counter()
    cloud.estimate_normals(open3d.geometry.KDTreeSearchParamRadius(radius))
    features = open3d.pipelines.registration.compute_fpfh_feature(
        cloud, open3d.geometry.KDTreeSearchParamRadius(radius))
    fpfh = (time.perf_counter() - start) / features.data.shape[1]
    print(f"time per descriptor at radius {radius:.4g} on {len(points)} Poisson-disk points: "
          f"describe -sig 1 {ours * 1e3:.2f} ms ({len(values)} points, the grid included), "
          f"Open3D FPFH {fpfh * 1e3:.3f} ms ({features.data.shape[1]} points, normals included)")


if __name__ == "__main__":
    main()
