#!/usr/bin/env python3
"""sigmesh.describe in memory against the program's grid and descriptor stages, same work.

    PYTHONPATH=build/python python3 bench/describe_bench.py [build/sigmesh] [--triangles 50000]
                                    [--points 1000] [--threads 1,0] [--repeats 3]

On the generated knot tube of tool_bench.py with points on its surface, runs the program
(-v, which times its stages) and describe() on the same mesh, points and options, and prints
for each thread count the program's distance grid plus descriptor time, describe's wall time
(which builds the same grid and computes the same descriptors, and includes the copy into
numpy) and their ratio; medians over the repeats. The values are checked to be equal.
"""

import os
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import knot_tube, median, run, tool_parser, write_off  # noqa: E402

import sigmesh  # noqa: E402


def main():
    parser = tool_parser()
    parser.add_argument("--triangles", type=int, default=50000)
    parser.add_argument("--points", type=int, default=1000)
    parser.add_argument("--threads", default="1,0", help="thread counts; 0 is every core")
    parser.add_argument("--repeats", type=int, default=3)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        vertices, faces, normals = knot_tube(options.triangles)
        mesh_path = os.path.join(work, "bench.off")
        write_off(mesh_path, vertices, faces)
        mesh = sigmesh.read_mesh(mesh_path)
        chosen = np.random.default_rng(1).choice(len(vertices), options.points, replace=False)
        positions = mesh.vertices[chosen].astype(np.float32)
        points_path = os.path.join(work, "bench.pts")
        sigmesh.write_points(points_path, positions, normals[chosen])
        print(f"mesh: {len(faces)} triangles; {options.points} points; "
              f"{len(os.sched_getaffinity(0))} cores; load average {os.getloadavg()[0]:.1f}")
        print(f"{'threads':>7} {'program grid+descr s':>21} {'describe s':>11} {'ratio':>6}")
        for threads in [int(t) for t in options.threads.split(",")]:
            program, memory = [], []
            for _ in range(options.repeats):
                stages, _, _ = run(options.tool, mesh_path, points_path, threads, work)
                program.append(stages["Created grid"] +
                               stages["Created spherical harmonic descriptors"])
                start = time.perf_counter()
                values = sigmesh.describe(mesh, positions, threads=threads)
                memory.append(time.perf_counter() - start)
            expected = sigmesh.read_shd(os.path.join(work, "bench.shd"))
            if values.tobytes() != np.asarray(expected.descriptors).tobytes():
                raise SystemExit("describe and the program differ")
            label = str(threads) if threads else "all"
            print(f"{label:>7} {median(program):>21.3f} {median(memory):>11.3f} "
                  f"{median(memory) / median(program):>6.2f}")


if __name__ == "__main__":
    main()
