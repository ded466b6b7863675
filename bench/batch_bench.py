#!/usr/bin/env python3
"""sigmesh.batch against the program run on every mesh: N at a time by `xargs -P N`, and one
after another, in the same run.

    PYTHONPATH=build/python python3 bench/batch_bench.py [build/sigmesh] [--meshes 100]
                [--triangles 2000] [--points 0,1000] [--workers N] [--repeats 3]

Generates many small knot tubes and computes their SHD files at the program's default
options, for every point count of --points (0: the default point; otherwise a points file
per mesh, on its surface): by `xargs -P N` of the program (-threads 1 each), by a serial
loop of the program, and by `python3 -m sigmesh.batch --workers N`, each into a fresh
folder. Prints the median seconds of each, the batch's speed against xargs (above 1: the
batch is faster) and whether every file equals the program's.
"""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import knot_tube, median, tool_parser, write_off  # noqa: E402

import sigmesh  # noqa: E402


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def main():
    parser = tool_parser()
    parser.add_argument("--meshes", type=int, default=100)
    parser.add_argument("--triangles", type=int, default=2000)
    parser.add_argument("--points", default="0,1000",
                        help="points per mesh, comma-separated; 0 for the default point")
    parser.add_argument("--workers", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--repeats", type=int, default=3)
    options = parser.parse_args()
    workers = str(options.workers)

    with tempfile.TemporaryDirectory() as work:
        meshes = os.path.join(work, "meshes")
        os.makedirs(meshes)
        rng = np.random.default_rng(1)
        names = [f"m{k:04d}" for k in range(options.meshes)]
        for name in names:
            vertices, faces, _ = knot_tube(options.triangles)
            write_off(os.path.join(meshes, name + ".off"), vertices * rng.uniform(0.5, 2.0, 3),
                      faces)
        print(f"{options.meshes} meshes of {options.triangles} triangles; {workers} workers; "
              f"load average {os.getloadavg()[0]:.1f}")
        print(f"{'points':>6} {'xargs -P ' + workers:>12} {'serial':>8} {'batch':>8} "
              f"{'xargs/batch':>12}  files")
        for count in (int(c) for c in options.points.split(",")):
            points = None
            if count:
                points = os.path.join(work, f"points{count}")
                os.makedirs(points)
                for k, name in enumerate(names):
                    mesh = sigmesh.read_mesh(os.path.join(meshes, name + ".off"))
                    sigmesh.write_points(os.path.join(points, name + ".pts"),
                                         *sigmesh.sample_surface(mesh, count, seed=k))
            lines = "".join(
                f"{os.path.join(meshes, n + '.off')} {{out}}/{n}.shd"
                + (f" -points {os.path.join(points, n + '.pts')}" if points else "") + "\n"
                for n in names)

            def folder(label):
                path = os.path.join(work, label)
                shutil.rmtree(path, ignore_errors=True)
                os.makedirs(path)
                return path

            def xargs():
                listing = lines.replace("{out}", folder("xargs"))
                return timed(["xargs", "-P", workers, "-L", "1", options.tool, "-threads", "1"],
                             input=listing.encode())

            def serial():
                out = folder("serial")
                start = time.perf_counter()
                for n in names:
                    subprocess.run([options.tool, os.path.join(meshes, n + ".off"),
                                    os.path.join(out, n + ".shd"), "-threads", "1"]
                                   + (["-points", os.path.join(points, n + ".pts")]
                                      if points else []), check=True)
                return time.perf_counter() - start

            def batch():
                out = folder("batch")
                return timed([sys.executable, "-m", "sigmesh.batch", meshes, "-o", out,
                              "--workers", workers] + (["-points", points] if points else []))

            seconds = {"xargs": [], "serial": [], "batch": []}
            for _ in range(options.repeats):  # interleaved, so that load changes hit all three
                for label, measure in (("xargs", xargs), ("serial", serial), ("batch", batch)):
                    seconds[label].append(measure())
            same = all(filecmp.cmp(os.path.join(work, "xargs", n + ".shd"),
                                   os.path.join(work, label, n + ".shd"), shallow=False)
                       for n in names for label in ("serial", "batch"))
            x, s, b = (median(seconds[k]) for k in ("xargs", "serial", "batch"))
            print(f"{count:>6} {x:>10.3f} s {s:>6.3f} s {b:>6.3f} s {x / b:>12.2f}  "
                  f"{'equal' if same else 'DIFFER'}")


if __name__ == "__main__":
    main()
