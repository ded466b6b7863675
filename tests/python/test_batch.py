"""sigmesh.batch on a local Dask cluster: its SHD files against the program's bytes, failures,
resumption, parts of large point sets and the inputs it finds."""

import json
import os
import unittest


import sigmesh
from support import SIGMESH, ScratchTest, read_bytes, run, uv_sphere

try:
    import distributed
    from sigmesh import batch
except ImportError:  # python3-distributed is not installed
    distributed = None

needs_dask = unittest.skipUnless(distributed and SIGMESH,
                                 "needs dask distributed (python3-distributed) and the program")
SMALL = ["-nshells", "6", "-bandwidth", "4"]
SMALL_OPTIONS = {"nshells": 6, "bandwidth": 4}


def program_bytes(test, mesh, args, name="expected.shd"):
    out = test.path(name)
    result = run([SIGMESH, mesh, out] + args)
    test.assertEqual(result.returncode, 0, result.stderr)
    return read_bytes(out)


def make_meshes(test):
    """Meshes in three formats in two folders, two of the same name, and one broken."""
    for folder in ("a", "b"):
        os.makedirs(test.path(folder))
    paths = []
    for k, (name, lumps) in enumerate((("a/ball.off", 0.0), ("a/lump.ply", 0.3),
                                       ("b/ball.obj", 0.2))):
        path = test.path(name)
        sigmesh.Mesh(*uv_sphere(nlat=6, nlon=8, lumps=lumps, seed=k)).write(path)
        paths.append(path)
    broken = test.path("b/broken.off")
    with open(broken, "w") as f:
        f.write("OFF\n3 1 0\n0 0 0\n1 0 0\n")  # ends before its vertices and faces do
    return paths, broken


@needs_dask
class LocalClusterTest(ScratchTest):
    @classmethod
    def setUpClass(cls):
        cls.cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                               dashboard_address=None, silence_logs=40)
        cls.client = distributed.Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def test_a_collection_with_a_broken_mesh_and_its_rerun(self):
        (ball, lump, ball_obj), broken = make_meshes(self)
        out = self.path("out")
        results = batch.describe_collection([self.path("a"), self.path("b")], out, self.client,
                                            header=True, **SMALL_OPTIONS)
        by_mesh = {r["mesh"]: r for r in results}
        self.assertEqual([by_mesh[m]["status"] for m in (ball, lump, ball_obj, broken)],
                         ["done", "done", "done", "failed"])
        # Equal names in different folders do not overwrite each other.
        names = {m: os.path.basename(by_mesh[m]["output"]) for m in (ball, lump, ball_obj)}
        self.assertEqual(len(set(names.values())), 3)
        for mesh in (ball, lump, ball_obj):
            self.assertEqual(read_bytes(by_mesh[mesh]["output"]),
                             program_bytes(self, mesh, SMALL + ["-header"]), mesh)
        program = run([SIGMESH, broken, self.path("broken.shd")] + SMALL)
        self.assertEqual(program.returncode, 255)
        self.assertEqual(by_mesh[broken]["message"], program.stderr.strip())
        self.assertFalse(os.path.exists(by_mesh[broken]["output"]))
        self.assertEqual([n for n in os.listdir(out) if n.endswith(".part")], [])

        again = batch.describe_collection([self.path("a"), self.path("b")], out, self.client,
                                          header=True, **SMALL_OPTIONS)
        self.assertEqual([r["status"] for r in again], ["skipped"] * 3 + ["failed"])
        # Other options give files of another size: those are computed again.
        other = batch.describe_collection([ball], out, self.client, nshells=7, bandwidth=4)
        self.assertEqual(other[0]["status"], "done")
        with open(os.path.join(out, batch.LOG_NAME)) as f:
            log = [json.loads(line) for line in f]
        # One line per mesh and run, in the order the outcomes are known.
        runs = [sorted(r["status"] for r in part) for part in (log[:4], log[4:8], log[8:])]
        self.assertEqual(runs, [["done"] * 3 + ["failed"], ["failed"] + ["skipped"] * 3,
                                ["done"]])

    def test_parts_of_a_large_point_set_join_into_a_single_run(self):
        mesh = self.path("lump.off")
        sigmesh.Mesh(*uv_sphere(nlat=8, nlon=10, lumps=0.3, seed=4)).write(mesh)
        points = self.path("points.bin")
        sigmesh.write_points(points, *sigmesh.sample_surface(sigmesh.read_mesh(mesh), 2000,
                                                             seed=5))
        args = ["-nshells", "4", "-bandwidth", "4", "-points", points]
        for header in (False, True):
            with self.subTest(header=header):
                out = self.path(f"out{header}")
                results = batch.describe_collection(
                    [mesh], out, self.client, points=points, header=header, chunk_points=300,
                    nshells=4, bandwidth=4)
                self.assertEqual(results[0]["parts"], 7)
                expected = program_bytes(self, mesh, args + (["-header"] if header else []))
                self.assertEqual(read_bytes(results[0]["output"]), expected)

    def test_a_points_folder_named_after_the_meshes(self):
        (ball, lump, _), _ = make_meshes(self)
        folder = self.path("points")
        os.makedirs(folder)
        sigmesh.write_points(os.path.join(folder, "lump.pts"),
                             *sigmesh.sample_surface(sigmesh.read_mesh(lump), 30, seed=1))
        results = batch.describe_collection([ball, lump], self.path("out"), self.client,
                                            points=folder, **SMALL_OPTIONS)
        self.assertEqual([r["points"] for r in results], [1, 30])  # ball: the default point
        self.assertEqual(read_bytes(results[0]["output"]), program_bytes(self, ball, SMALL))
        self.assertEqual(read_bytes(results[1]["output"]),
                         program_bytes(self, lump, SMALL + ["-points", folder + "/lump.pts"]))


@unittest.skipUnless(distributed, "needs dask distributed (python3-distributed)")
class InputsTest(ScratchTest):
    def test_inputs_and_names(self):
        (ball, lump, ball_obj), broken = make_meshes(self)
        with open(self.path("a/notes.txt"), "w") as f:
            f.write("not a mesh\n")
        found = batch.find_meshes([self.path("b"), self.path("a"), ball])
        self.assertEqual(found, [ball_obj, broken, ball, lump])
        self.assertEqual(batch.output_names(found),
                         ["ball.shd", "broken.shd", "ball~2.shd", "lump.shd"])
        with self.assertRaises(FileNotFoundError):
            batch.find_meshes([self.path("missing")])


if __name__ == "__main__":
    unittest.main()
