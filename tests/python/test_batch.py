"""sigmesh.batch on its threads and on a local Dask cluster: its SHD files against the
program's bytes, failures, resumption, what is reused and what is computed again, warnings,
parts of large point sets and the inputs it finds."""

import contextlib
import io
import json
import os
import shutil
import unittest

import numpy as np


import sigmesh
from sigmesh import batch
from support import SIGMESH, ScratchTest, read_bytes, run, uv_sphere

try:
    import distributed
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

    def test_a_warning_on_a_worker_names_its_mesh_on_standard_error_and_in_the_log(self):
        assert_warnings_reported(self, self.client)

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


needs_program = unittest.skipUnless(SIGMESH, "needs the program")


def read_log(outdir):
    with open(os.path.join(outdir, batch.LOG_NAME)) as f:
        return [json.loads(line) for line in f]


def assert_warnings_reported(test, client):
    """A run's warning reaches the caller with its mesh's name, on standard error and in the
    log, every time, whether a thread or a worker process computed it."""
    (ball, lump, _), _ = make_meshes(test)
    points = test.path("far.pts")
    sigmesh.write_points(points, [[0, 0, 0], [40, 40, 40]])
    expected = {}
    for mesh in (ball, lump):
        program = run([SIGMESH, mesh, test.path("e.shd"), "-points", points] + SMALL)
        test.assertEqual(program.returncode, 0)
        test.assertIn("lie farther than the radius", program.stderr)
        expected[mesh] = program.stderr.strip()
    out = test.path("out")
    for attempt in range(2):  # the same warning again is reported again
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            results = batch.describe_collection([ball, lump], out, client, workers=2,
                                                points=points, force=True, **SMALL_OPTIONS)
        test.assertEqual(sorted(printed.getvalue().splitlines()),
                         sorted(f"{m}: {text}" for m, text in expected.items()))
        test.assertEqual([r["warnings"] for r in results], [[expected[ball]], [expected[lump]]])
    log = read_log(out)
    test.assertEqual([r["warnings"] for r in log], [[expected[r["mesh"]]] for r in log])
    test.assertEqual(len(log), 4)
    # The log keeps the time spent computing apart from the time spent waiting.
    for record in log:
        test.assertGreater(record["seconds"], 0)
        test.assertGreaterEqual(record["wait_seconds"], 0)


class CollectWritesTest(ScratchTest):
    def test_a_ctrl_c_while_outcomes_are_recorded_logs_each_mesh_once(self):
        import concurrent.futures

        class InterruptedOnce(batch._Outcomes):
            """Ctrl-C arrives right after the first outcome is logged."""
            interrupted = False

            def __setitem__(self, output, record):
                super().__setitem__(output, record)
                if not self.interrupted:
                    self.interrupted = True
                    raise KeyboardInterrupt

        collector = batch._Batch.__new__(batch._Batch)
        collector.outcomes = InterruptedOnce(self.path("log.jsonl"))
        collector.bar, collector.verbose, collector.writes = None, False, []
        for name in ("a.shd", "b.shd"):
            written = concurrent.futures.Future()
            written.set_result(None)
            collector.writes.append((batch._Job(name, name, None, self.dir), written))
        with self.assertRaises(KeyboardInterrupt):
            collector.collect_writes()
        collector.collect_writes()  # as the batch does on its way out
        collector.outcomes.close()
        with open(self.path("log.jsonl")) as f:
            logged = [json.loads(line)["output"] for line in f]
        self.assertEqual(sorted(logged), [self.path("a.shd"), self.path("b.shd")])
        self.assertEqual(collector.writes, [])


@needs_program
class ReuseTest(ScratchTest):
    """A file is reused only when it is the batch's own, made from the same bytes with the
    same options by the same program: every change recomputes what it touches, and only
    that."""

    def write_mesh(self, name, seed):
        sigmesh.Mesh(*uv_sphere(nlat=6, nlon=8, lumps=0.3, seed=seed)).write(self.path(name))

    def write_points(self, name, seed):
        mesh = sigmesh.read_mesh(self.path("meshes/a.off"))
        sigmesh.write_points(self.path(name), *sigmesh.sample_surface(mesh, 5, seed=seed))

    def test_what_changed_is_computed_again_and_nothing_else(self):
        os.makedirs(self.path("meshes"))
        os.makedirs(self.path("points"))
        for k, name in enumerate("abc"):
            self.write_mesh(f"meshes/{name}.off", k)
        self.write_points("points/a.pts", 1)
        out = self.path("out")
        options = {"nshells": 6, "bandwidth": 4, "scale": 0.3}
        flags = {"header": False, "force": False}

        def foreign_c():  # the right size, another mesh's values
            shutil.copyfile(os.path.join(out, "b.shd"), os.path.join(out, "c.shd"))

        def other_program():
            batch._identity[:] = ["another build"]

        def program_args(name):
            args = []
            for key, value in options.items():
                args += [f"-{key}", str(value)]
            if name == "a":
                args += ["-points", self.path("points/a.pts")]
            return args + (["-header"] if flags["header"] else [])

        steps = [
            ("first run", lambda: None, "ddd"),
            ("nothing changed", lambda: None, "sss"),
            ("-scale 0.2 after 0.3", lambda: options.update(scale=0.2), "ddd"),
            ("-normalize 1", lambda: options.update(normalize=1), "ddd"),
            ("-header", lambda: flags.update(header=True), "ddd"),
            ("another mesh under b's name", lambda: self.write_mesh("meshes/b.off", 7), "sds"),
            ("another points file of a", lambda: self.write_points("points/a.pts", 2), "dss"),
            ("a foreign file under c's name", foreign_c, "ssd"),
            ("another program", other_program, "ddd"),
            ("--force", lambda: flags.update(force=True), "ddd"),
        ]
        saved_identity = batch.program_identity()
        self.addCleanup(lambda: batch._identity.__setitem__(slice(None), [saved_identity]))
        status = {"d": "done", "s": "skipped"}
        for label, change, expected in steps:
            with self.subTest(label):
                change()
                results = batch.describe_collection(
                    [self.path("meshes")], out, workers=2, points=self.path("points"),
                    **flags, **options)
                self.assertEqual([r["status"] for r in results],
                                 [status[c] for c in expected])
                for name, result in zip("abc", results):
                    self.assertEqual(read_bytes(result["output"]),
                                     program_bytes(self, self.path(f"meshes/{name}.off"),
                                                   program_args(name)), name)
        # A file of the right size that the batch did not write is never taken as done.
        self.write_mesh("meshes/d.off", 3)
        shutil.copyfile(os.path.join(out, "b.shd"), os.path.join(out, "d.shd"))
        flags["force"] = False
        results = batch.describe_collection([self.path("meshes")], out, workers=2,
                                            points=self.path("points"), **flags, **options)
        self.assertEqual([r["status"] for r in results], ["skipped"] * 3 + ["done"])
        self.assertEqual(read_bytes(results[3]["output"]),
                         program_bytes(self, self.path("meshes/d.off"), program_args("d")))

    def test_the_manifest_survives_a_line_cut_short(self):
        os.makedirs(self.path("meshes"))
        for k, name in enumerate("ab"):
            self.write_mesh(f"meshes/{name}.off", k)
        out = self.path("out")
        batch.describe_collection([self.path("meshes")], out, workers=1, **SMALL_OPTIONS)
        manifest = os.path.join(out, batch.MANIFEST_NAME)
        with open(manifest, "rb") as f:
            lines = f.read().splitlines(True)
        self.assertEqual(len(lines), 2)
        with open(manifest, "wb") as f:  # b's line as a kill during its write leaves it
            f.write(lines[0] + lines[1][:-20])
        again = batch.describe_collection([self.path("meshes")], out, workers=1,
                                          **SMALL_OPTIONS)
        self.assertEqual([r["status"] for r in again], ["skipped", "done"])
        third = batch.describe_collection([self.path("meshes")], out, workers=1,
                                          **SMALL_OPTIONS)
        self.assertEqual([r["status"] for r in third], ["skipped", "skipped"])
        with open(manifest) as f:
            self.assertEqual(len([json.loads(line) for line in f]), 2)


@needs_program
class ReportTest(ScratchTest):
    def test_a_warning_on_a_thread_names_its_mesh_on_standard_error_and_in_the_log(self):
        assert_warnings_reported(self, None)

    def test_the_last_meshes_go_in_parts_that_join_into_the_programs_files(self):
        (ball, lump, ball_obj), _ = make_meshes(self)
        points = self.path("points.bin")
        sigmesh.write_points(points, *sigmesh.sample_surface(sigmesh.read_mesh(lump), 300,
                                                             seed=2))
        results = batch.describe_collection([ball, lump, ball_obj], self.path("out"), workers=4,
                                            points=points, header=True, **SMALL_OPTIONS)
        # Fewer meshes than workers left: the later, the more parts.
        self.assertEqual([r["parts"] for r in results], [2, 2, 4])
        for mesh, result in zip((ball, lump, ball_obj), results):
            self.assertEqual(read_bytes(result["output"]),
                             program_bytes(self, mesh, SMALL + ["-points", points, "-header"]))

    def test_a_points_file_the_program_refuses_fails_its_mesh_in_any_parts(self):
        (ball, _, _), _ = make_meshes(self)
        points = self.path("far.pts")
        positions = np.array([[0, 0, 0], [1e12, 0, 0], [0, 1e12, 0]], np.float32)
        sigmesh.write_points(points, positions, np.zeros_like(positions))
        expected = run([SIGMESH, ball, self.path("program.shd"), "-points", points] + SMALL)
        self.assertEqual(expected.returncode, 255)
        for chunk in (None, 1):
            out = self.path(f"out{chunk}")
            result = batch.describe_collection([ball], out, workers=2, points=points,
                                               chunk_points=chunk, **SMALL_OPTIONS)[0]
            self.assertEqual(result["status"], "failed")
            self.assertEqual(result["message"] + "\n", expected.stderr)
            self.assertFalse(os.path.exists(result["output"]))

    def test_what_is_not_a_regular_file_fails_without_being_opened(self):
        (ball, _, _), _ = make_meshes(self)
        fifo = self.path("a/fifo.off")
        os.mkfifo(fifo)
        device = self.path("a/zero.off")
        os.symlink("/dev/zero", device)
        results = batch.describe_collection([self.path("a")], self.path("out"), workers=2,
                                            **SMALL_OPTIONS)
        by_mesh = {r["mesh"]: r for r in results}
        self.assertEqual(len(results), 4)
        for path in (fifo, device):
            self.assertEqual(by_mesh[path]["status"], "failed")
            self.assertEqual(by_mesh[path]["message"], f"Not a regular file: {path}")
        self.assertEqual(by_mesh[ball]["status"], "done")
        # A points file that is no regular file fails its mesh, whether given or found.
        points = self.path("points")
        os.makedirs(points)
        os.mkfifo(os.path.join(points, "ball.pts"))
        for given in (points, os.path.join(points, "ball.pts")):
            result = batch.describe_collection([ball], self.path("out2"), workers=1,
                                               points=given, **SMALL_OPTIONS)[0]
            self.assertEqual((result["status"], result["message"]),
                             ("failed", f"Not a regular file: {points}/ball.pts"))
        # So does a list of meshes: the whole batch, as for a list that is not there.
        listing = self.path("list.txt")
        os.mkfifo(listing)
        with self.assertRaises(OSError) as refused:
            batch.find_meshes([listing])
        self.assertEqual((refused.exception.strerror, refused.exception.filename),
                         ("Not a regular file", listing))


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
