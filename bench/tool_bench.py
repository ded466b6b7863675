#!/usr/bin/env python3
"""Times every stage of a whole sigmesh run on a generated mesh.

    python3 bench/tool_bench.py [build/sigmesh] [--triangles 200000] [--points 2000] [--threads 1,4]
                                [--repeats 3]
    python3 bench/tool_bench.py [build/sigmesh] --centroid [--triangles 3000000] [--format ply]
                                [--repeats 5]

Generates a closed tube around a trefoil knot and points on its surface, runs the tool at
default settings with one thread and with every core, and prints the wall time of each stage
(mesh reading, distance grid, descriptors; medians over the repeats), the descriptor throughput
per core, the parallel efficiency of the descriptor stage against the one-thread run of the
same invocation, and the peak resident memory of each run. The machine's load average is
printed with the figures: on a shared machine they are only as good as it is quiet.

With --centroid the tool computes the one descriptor at the mesh's centroid on a 16^3 grid,
so that the mesh dominates the run: it prints the reading speed, the wall time and the peak
resident memory per triangle, medians over the repeats.
"""

import argparse
import os
import re
import tempfile
import time

import numpy as np


def knot_tube(triangles):
    nv = 100
    nu = max(3, triangles // (2 * nv))
    u = np.linspace(0, 2 * np.pi, nu, endpoint=False)
    v = np.linspace(0, 2 * np.pi, nv, endpoint=False)
    curve = np.stack([np.sin(u) + 2 * np.sin(2 * u), np.cos(u) - 2 * np.cos(2 * u), -np.sin(3 * u)], 1)
    tangent = np.gradient(curve, axis=0)
    tangent /= np.linalg.norm(tangent, axis=1)[:, None]
    side = np.cross(tangent, [0.0, 0.0, 1.0])
    side /= np.linalg.norm(side, axis=1)[:, None]
    up = np.cross(side, tangent)
    normals = (np.cos(v)[None, :, None] * side[:, None, :] + np.sin(v)[None, :, None] * up[:, None, :])
    vertices = (curve[:, None, :] + 0.4 * normals).reshape(-1, 3)
    i, j = np.meshgrid(np.arange(nu), np.arange(nv), indexing="ij")
    a = i * nv + j
    b = ((i + 1) % nu) * nv + j
    c = ((i + 1) % nu) * nv + (j + 1) % nv
    d = i * nv + (j + 1) % nv
    faces = np.concatenate([np.stack([a, b, c], -1).reshape(-1, 3), np.stack([a, c, d], -1).reshape(-1, 3)])
    return vertices, faces, normals.reshape(-1, 3)


def write_off(path, vertices, faces):
    with open(path, "w") as f:
        f.write(f"OFF\n{len(vertices)} {len(faces)} 0\n")
        np.savetxt(f, vertices, fmt="%.6f")
        np.savetxt(f, np.hstack([np.full((len(faces), 1), 3), faces]), fmt="%d")


def write_ply(path, vertices, faces):
    """Binary little-endian PLY of float positions and uchar-counted int triangles."""
    with open(path, "wb") as f:
        f.write(
            (
                f"ply\nformat binary_little_endian 1.0\nelement vertex {len(vertices)}\n"
                "property float x\nproperty float y\nproperty float z\n"
                f"element face {len(faces)}\nproperty list uchar int vertex_indices\nend_header\n"
            ).encode()
        )
        f.write(vertices.astype("<f4").tobytes())
        records = np.zeros(len(faces), dtype=[("n", "u1"), ("corners", "<i4", 3)])
        records["n"] = 3
        records["corners"] = faces
        f.write(records.tobytes())


def run(tool, mesh, points, threads, work, options=None):
    """Runs the tool once; returns the stage times, the wall time and the peak memory in MiB."""
    shd = os.path.join(work, "bench.shd")
    log = os.path.join(work, "bench.log")
    if options is None:
        options = ["-points", points, "-threads", str(threads)]
    start = time.time()
    pid = os.fork()
    errors = os.path.join(work, "bench.err")
    if pid == 0:
        out = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        os.dup2(out, 1)
        # The tool's warnings (a coarse grid, say) are shown only when the run fails.
        os.dup2(os.open(errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 2)
        os.execv(tool, [tool, mesh, shd, "-v"] + options)
    _, status, usage = os.wait4(pid, 0)
    wall = time.time() - start
    if status != 0:
        with open(errors) as f:
            raise SystemExit(f"sigmesh failed with status {status}: {f.read()}")
    with open(log) as f:
        out = f.read()
    times = re.findall(r"^(\S.*) \.\.\.\n  Time = ([0-9.]+) seconds", out, re.M)
    return dict((title, float(t)) for title, t in times), wall, usage.ru_maxrss / 1024.0


def median(values):
    """The middle value (the upper one of an even count): a time some run really took."""
    return sorted(values)[len(values) // 2]


def tool_parser():
    """An argument parser that takes the program's path, build/sigmesh by default."""
    parser = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("tool", nargs="?", default=os.path.join(root, "build", "sigmesh"))
    return parser


def main():
    parser = tool_parser()
    parser.add_argument("--triangles", type=int, default=200000)
    parser.add_argument("--points", type=int, default=2000)
    parser.add_argument("--threads", default="", help="thread counts, e.g. 1,4,8 (default: 1 and all cores)")
    parser.add_argument("--repeats", type=int, default=1, help="runs per thread count; medians are printed")
    parser.add_argument("--format", choices=["off", "ply"], default="off", help="mesh file format")
    parser.add_argument("--centroid", action="store_true", help="one descriptor at the centroid")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        vertices, faces, normals = knot_tube(options.triangles)
        mesh = os.path.join(work, "bench." + options.format)
        (write_ply if options.format == "ply" else write_off)(mesh, vertices, faces)
        if options.centroid:
            centroid_runs(options, mesh, len(vertices), len(faces), work)
            return
        rng = np.random.default_rng(1)
        chosen = rng.choice(len(vertices), options.points, replace=False)
        points = os.path.join(work, "bench.pts")
        np.hstack([vertices[chosen], normals[chosen]]).astype("<f4").tofile(points)
        cores = len(os.sched_getaffinity(0))
        print(f"mesh: {len(faces)} triangles, {len(vertices)} vertices; {options.points} points; {cores} cores; "
              f"load average {os.getloadavg()[0]:.1f}")
        print(f"{'threads':>7} {'read s':>8} {'grid s':>8} {'descr s':>8} {'descr/s/core':>13} {'efficiency':>10} "
              f"{'wall s':>8} {'peak MiB':>9}")
        # 0 is the tool's default: every core.
        counts = [int(t) for t in options.threads.split(",")] if options.threads else [1, 0]
        single = None
        for threads in counts:
            runs = [run(options.tool, mesh, points, threads, work) for _ in range(max(1, options.repeats))]
            read = median([stages.get("Read mesh", 0.0) for stages, _, _ in runs])
            grid = median([stages.get("Created grid", 0.0) for stages, _, _ in runs])
            descriptors = median([stages.get("Created spherical harmonic descriptors", 0.0) for stages, _, _ in runs])
            wall = median([w for _, w, _ in runs])
            memory = max(m for _, _, m in runs)
            used = threads if threads > 0 else cores
            rate = options.points / descriptors / used if descriptors > 0 else float("inf")
            if threads == 1 and single is None:
                single = rate
            efficiency = f"{rate / single:>10.2f}" if single else f"{'':>10}"
            label = str(threads) if threads > 0 else f"all {cores}"
            print(f"{label:>7} {read:>8.2f} {grid:>8.2f} {descriptors:>8.2f} {rate:>13.0f} {efficiency} "
                  f"{wall:>8.2f} {memory:>9.1f}")
        print(f"load average at the end {os.getloadavg()[0]:.1f}")


def centroid_runs(options, mesh, nvertices, nfaces, work):
    print(f"mesh: {nfaces} triangles, {nvertices} vertices, {options.format}; "
          f"load average {os.getloadavg()[0]:.1f}")
    runs = [run(options.tool, mesh, None, 1, work, ["-max_resolution", "16"])
            for _ in range(max(1, options.repeats))]
    read = median([stages.get("Read mesh", 0.0) for stages, _, _ in runs])
    wall = median([w for _, w, _ in runs])
    memory = median([m for _, _, m in runs])
    rate = nfaces / read / 1e6 if read > 0 else float("inf")
    print(f"{'read s':>8} {'Mtri/s':>8} {'wall s':>8} {'peak MiB':>9} {'B/triangle':>11}   (medians of {len(runs)})")
    print(f"{read:>8.2f} {rate:>8.2f} {wall:>8.2f} {memory:>9.1f} {memory * 1024 * 1024 / nfaces:>11.0f}")


if __name__ == "__main__":
    main()
