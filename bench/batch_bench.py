#!/usr/bin/env python3
"""sigmesh.batch on a local Dask cluster against the program run on every mesh, all cores.

    PYTHONPATH=build/python python3 bench/batch_bench.py [build/sigmesh] [--meshes 200]
                                   [--triangles 2000] [--points 20] [--workers N]

Generates many small knot tubes (each with points on its surface) and computes their SHD
files twice with the same options: by running the program once per mesh, N at a time
(-threads 1 each), and by `python3 -m sigmesh.batch --workers N`, which starts its cluster
within the time measured. Prints both throughputs (meshes and descriptors per second), the
batch's overhead per mesh, and checks that the files are equal.
"""

import concurrent.futures
import filecmp
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import knot_tube, tool_parser, write_off  # noqa: E402

import sigmesh  # noqa: E402


def main():
    parser = tool_parser()
    parser.add_argument("--meshes", type=int, default=200)
    parser.add_argument("--triangles", type=int, default=2000)
    parser.add_argument("--points", type=int, default=20)
    parser.add_argument("--workers", type=int, default=len(os.sched_getaffinity(0)))
    options = parser.parse_args()
    args = ["-nshells", "16", "-bandwidth", "8"]

    with tempfile.TemporaryDirectory() as work:
        meshes, points = os.path.join(work, "meshes"), os.path.join(work, "points")
        os.makedirs(meshes)
        os.makedirs(points)
        rng = np.random.default_rng(1)
        for k in range(options.meshes):
            vertices, faces, _ = knot_tube(options.triangles)
            vertices = vertices * rng.uniform(0.5, 2.0, 3)
            path = os.path.join(meshes, f"m{k:04d}.off")
            write_off(path, vertices, faces)
            sigmesh.write_points(os.path.join(points, f"m{k:04d}.pts"),
                                 *sigmesh.sample_surface(sigmesh.read_mesh(path), options.points,
                                                         seed=k))
        names = sorted(os.listdir(meshes))
        program_out = os.path.join(work, "program")
        os.makedirs(program_out)

        def one(name):
            stem = name[:-4]
            subprocess.run([options.tool, os.path.join(meshes, name),
                            os.path.join(program_out, stem + ".shd"), "-threads", "1",
                            "-points", os.path.join(points, stem + ".pts")] + args, check=True)

        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(options.workers) as pool:
            list(pool.map(one, names))
        program = time.perf_counter() - start

        batch_out = os.path.join(work, "batch")
        start = time.perf_counter()
        subprocess.run([sys.executable, "-m", "sigmesh.batch", meshes, "-o", batch_out,
                        "-points", points, "--workers", str(options.workers)] + args,
                       check=True, stdout=subprocess.DEVNULL)
        batch = time.perf_counter() - start

        # The same on a cluster started beforehand: the engine's cost per mesh alone.
        import distributed
        from sigmesh import batch as sigmesh_batch
        start = time.perf_counter()
        cluster = distributed.LocalCluster(n_workers=options.workers, threads_per_worker=1,
                                           dashboard_address=None, silence_logs=40)
        client = distributed.Client(cluster)
        startup = time.perf_counter() - start
        start = time.perf_counter()
        sigmesh_batch.describe_collection([meshes], os.path.join(work, "steady"), client,
                                          points=points, nshells=16, bandwidth=8)
        steady = time.perf_counter() - start
        client.close()
        cluster.close()

        same = all(filecmp.cmp(os.path.join(program_out, n[:-4] + ".shd"),
                               os.path.join(batch_out, n[:-4] + ".shd"), shallow=False)
                   for n in names)
        count = options.meshes
        print(f"{count} meshes of {options.triangles} triangles, {options.points} points each; "
              f"{options.workers} workers; load average {os.getloadavg()[0]:.1f}")
        for label, seconds in (("program per mesh", program), ("sigmesh.batch", batch),
                               ("started cluster", steady)):
            print(f"{label:>17}: {seconds:7.2f} s  {count / seconds:8.1f} meshes/s  "
                  f"{count * options.points / seconds:9.1f} descriptors/s")
        print(f"batch / program: {batch / program:.2f}; overhead per mesh "
              f"{1000 * (batch - program) * options.workers / count:.1f} ms of a worker; "
              f"files {'equal' if same else 'DIFFER'}")
        print(f"on a started cluster: batch / program {steady / program:.2f}, overhead per mesh "
              f"{1000 * (steady - program) * options.workers / count:.1f} ms of a worker; "
              f"starting {options.workers} workers took {startup:.2f} s")


if __name__ == "__main__":
    main()
