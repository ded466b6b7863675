#!/usr/bin/env python3
"""Mesh stages beside their peers, measured in the same run on the same meshes.

    PYTHONPATH=build/python python3 bench/peer_bench.py [build/bench/mesh_stage_bench]
                                    [--points 1000000] [--repeats 5] [--only sample,dijkstra,subdivide]

- sample: sigmesh.sample_surface against Open3D's sample_points_uniformly (with the face
  normals, as sample_surface gives them) for the same number of points on the knot tube of
  tool_bench.py with a million triangles; medians.
- dijkstra: Dijkstra from vertex 0 over the edges of a torus of a million vertices, timed
  inside mesh_stage_bench, against scipy's csgraph.dijkstra on the same edge graph (both
  directions stored, so that scipy does no conversion while timed); best runs. The distances
  are compared.
- subdivide: SubdivideLongEdges at 0.715 times the mean edge length (about four times the
  faces) on a torus of 400,000 triangles, timed inside mesh_stage_bench, against Open3D's
  subdivide_midpoint on the same mesh, as new faces per second; best runs.

Pin it to one core (taskset -c N) on a quiet machine; the first line gives the load.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import knot_tube  # noqa: E402

import sigmesh  # noqa: E402


def timed(work, repeats, pick):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return pick(times)


def median(times):
    return sorted(times)[len(times) // 2]


def row(what, ours, peer_name, peer, unit, higher_is_better=False):
    ratio = (ours / peer) if higher_is_better else (peer / ours)
    print(f"  {what:<34} {ours:>12.4g} {unit:<8} {peer_name:<36} {peer:>12.4g}  {ratio:5.2f}x")


def stage(program, *args):
    out = subprocess.run([program, *map(str, args)], capture_output=True, text=True, check=True)
    words = out.stdout.split()
    return {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def bench_sample(options):
    import open3d as o3d
    vertices, faces, _ = knot_tube(1000000)
    mesh = sigmesh.Mesh(vertices.astype(np.float64), faces.astype(np.int32))
    peer = o3d.geometry.TriangleMesh(o3d.utility.Vector3dVector(vertices),
                                     o3d.utility.Vector3iVector(faces))
    peer.compute_triangle_normals()
    n = options.points
    ours = timed(lambda: sigmesh.sample_surface(mesh, n, seed=1), options.repeats, median)
    theirs = timed(lambda: peer.sample_points_uniformly(n, use_triangle_normal=True),
                   options.repeats, median)
    print(f"sample_surface, {len(faces)} triangles, {n} points (medians)")
    row("sample_surface", ours, "Open3D sample_points_uniformly", theirs, "s")


def edge_graph(mesh):
    from scipy.sparse import csr_matrix
    points, triangles = mesh.vertices, mesh.faces
    pairs = np.vstack([triangles[:, [0, 1]], triangles[:, [1, 2]], triangles[:, [2, 0]]])
    pairs = np.unique(np.sort(pairs, axis=1), axis=0)
    lengths = np.sqrt(((points[pairs[:, 0]] - points[pairs[:, 1]]) ** 2).sum(axis=1))
    n = len(points)
    rows = np.concatenate([pairs[:, 0], pairs[:, 1]])
    cols = np.concatenate([pairs[:, 1], pairs[:, 0]])
    return csr_matrix((np.concatenate([lengths, lengths]), (rows, cols)), shape=(n, n))


def bench_dijkstra(options, work):
    from scipy.sparse.csgraph import dijkstra
    path = os.path.join(work, "torus1m.ply")
    subprocess.run([options.program, "torus", "1826", "548", path], check=True)
    out = os.path.join(work, "distances.bin")
    figures = stage(options.program, "dijkstra", path, out, options.repeats)
    ours = np.fromfile(out, dtype=np.float64)
    graph = edge_graph(sigmesh.read_mesh(path))
    result = {}
    theirs = timed(lambda: result.update(d=dijkstra(graph, directed=True, indices=0)),
                   options.repeats, min)
    expected = result["d"]
    same = np.count_nonzero(ours == expected)
    print(f"Dijkstra from one vertex, {int(figures['vertices'])} vertices, "
          f"{int(figures['edges'])} edges (best runs)")
    row("DijkstraDistances", figures["seconds"], "scipy csgraph.dijkstra", theirs, "s")
    print(f"    distances: {same} of {len(expected)} equal bit for bit, largest difference "
          f"{np.max(np.abs(ours - expected)):.3g}")


def bench_subdivide(options, work):
    import open3d as o3d
    path = os.path.join(work, "torus400k.ply")
    subprocess.run([options.program, "torus", "816", "245", path], check=True)
    figures = stage(options.program, "subdivide", path, 0.715, options.repeats)
    peer = o3d.io.read_triangle_mesh(path)
    result = {}
    theirs = timed(lambda: result.update(m=peer.subdivide_midpoint(1)), options.repeats, min)
    made = len(result["m"].triangles) - len(peer.triangles)
    print(f"subdivision, {int(figures['faces'])} triangles to {int(figures['subdivided_faces'])} "
          f"(Open3D: {len(result['m'].triangles)}) (best runs)")
    row("SubdivideLongEdges", figures["new_faces_per_s"] / 1e6, "Open3D subdivide_midpoint",
        made / theirs / 1e6, "M new faces/s", higher_is_better=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("program", nargs="?",
                        default=os.path.join(here, "..", "build", "bench", "mesh_stage_bench"))
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--only", default="sample,dijkstra,subdivide")
    options = parser.parse_args()
    stages = options.only.split(",")
    print(f"{len(os.sched_getaffinity(0))} cores; load average {os.getloadavg()[0]:.1f}")
    print(f"  {'figure':<34} {'sigmesh':>12} {'unit':<8} {'peer':<36} {'peer':>12}  speedup")
    with tempfile.TemporaryDirectory() as work:
        if "sample" in stages:
            bench_sample(options)
        if "dijkstra" in stages:
            bench_dijkstra(options, work)
        if "subdivide" in stages:
            bench_subdivide(options, work)


if __name__ == "__main__":
    main()
