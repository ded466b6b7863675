#!/usr/bin/env python3
"""Reads a large generated mesh in every format, the program beside Open3D, in one run.

    python3 bench/read_bench.py [build/sigmesh] [--triangles 4000000] [--repeats 5]
                                [--formats ply,ascii.ply,off,obj,stl]

Writes the closed knot tube of tool_bench.py in each format, then for each file starts, in
turn, a fresh program process (a whole run for the one descriptor at the mesh's centroid on a
16^3 grid, so that the mesh dominates it) and a fresh Python process that reads the file with
Open3D's read_triangle_mesh. Every process starts cold (the file itself is in the page cache
for both). For each format it prints the medians over the repeats: the program's whole
process wall time and its read stage, Open3D's read call and its whole process, the ratio of
the program's whole process to Open3D's read call (above 1: the program is slower), and the
peak resident memory per triangle of both. The load average is printed with the figures.
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import knot_tube, median, run, tool_parser, write_off, write_ply  # noqa: E402

OPEN3D_READ = """
import sys, time
import open3d
start = time.perf_counter()
mesh = open3d.io.read_triangle_mesh(sys.argv[1])
print(time.perf_counter() - start, len(mesh.triangles))
"""


def write_ascii_ply(path, vertices, faces):
    with open(path, "w") as f:
        f.write(f"ply\nformat ascii 1.0\nelement vertex {len(vertices)}\n"
                "property float x\nproperty float y\nproperty float z\n"
                f"element face {len(faces)}\nproperty list uchar int vertex_indices\nend_header\n")
        np.savetxt(f, vertices, fmt="%.6f")
        np.savetxt(f, np.hstack([np.full((len(faces), 1), 3), faces]), fmt="%d")


def write_obj(path, vertices, faces):
    with open(path, "w") as f:
        np.savetxt(f, vertices, fmt="v %.6f %.6f %.6f")
        np.savetxt(f, faces + 1, fmt="f %d %d %d")


def write_stl(path, vertices, faces):
    """Binary STL: a zero normal and the three corners of every facet."""
    records = np.zeros(len(faces), dtype=[("normal", "<f4", 3), ("corners", "<f4", (3, 3)), ("attribute", "<u2")])
    records["corners"] = vertices[faces]
    with open(path, "wb") as f:
        f.write(b"\0" * 80 + np.uint32(len(faces)).tobytes())
        f.write(records.tobytes())


WRITERS = {"ply": write_ply, "ascii.ply": write_ascii_ply, "off": write_off, "obj": write_obj, "stl": write_stl}


def open3d_read(path):
    """Open3D's read call, its whole process and its peak memory in MiB, in a fresh process."""
    start = time.time()
    process = subprocess.Popen([sys.executable, "-c", OPEN3D_READ, path], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    out = process.stdout.read().decode()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.time() - start
    if status != 0 or not out.strip():
        raise SystemExit(f"Open3D could not read {path}")
    read, triangles = out.split()
    return float(read), wall, usage.ru_maxrss / 1024.0, int(triangles)


def main():
    parser = tool_parser()
    parser.add_argument("--triangles", type=int, default=4000000)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--formats", default=",".join(WRITERS))
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        vertices, faces, _ = knot_tube(options.triangles)
        print(f"mesh: {len(faces)} triangles, {len(vertices)} vertices; {len(os.sched_getaffinity(0))} cores; "
              f"load average {os.getloadavg()[0]:.1f}")
        print(f"{'format':>9} {'whole s':>8} {'read s':>7} {'O3D read s':>10} {'O3D whole s':>11} {'ratio':>6} "
              f"{'B/tri':>6} {'O3D B/tri':>9}   (medians of {options.repeats}; ratio: whole / O3D read)")
        for name in options.formats.split(","):
            mesh = os.path.join(work, "bench." + name)
            WRITERS[name](mesh, vertices, faces)
            ours, peers = [], []
            for _ in range(max(1, options.repeats)):
                ours.append(run(options.tool, mesh, None, 1, work, ["-max_resolution", "16"]))
                peers.append(open3d_read(mesh))
            wall = median([w for _, w, _ in ours])
            read = median([stages.get("Read mesh", 0.0) for stages, _, _ in ours])
            memory = median([m for _, _, m in ours])
            peer_read = median([p[0] for p in peers])
            peer_wall = median([p[1] for p in peers])
            peer_memory = median([p[2] for p in peers])
            per_triangle = 1024 * 1024 / len(faces)
            print(f"{name:>9} {wall:>8.2f} {read:>7.2f} {peer_read:>10.2f} {peer_wall:>11.2f} "
                  f"{wall / peer_read:>6.2f} {memory * per_triangle:>6.0f} {peer_memory * per_triangle:>9.0f}")
            os.remove(mesh)
        print(f"load average at the end {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
