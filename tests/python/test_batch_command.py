"""The command python3 -m sigmesh.batch: list files, invalid arguments and the summary, a
killed or interrupted batch and its rerun, files that are not regular files, and a scheduler
and workers started as processes of their own."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import sigmesh
from support import ScratchTest, read_bytes, uv_sphere
from test_batch import (SMALL, batch, distributed, make_meshes, needs_dask, needs_program,
                        program_bytes, read_log)


def batch_command(args, **kwargs):
    return subprocess.run([sys.executable, "-m", "sigmesh.batch"] + args, capture_output=True,
                          text=True, timeout=120, **kwargs)


def make_slow_meshes(test, count):
    """`count` meshes and the options that make each take a good part of a second: a batch
    of them is still computing when its first file is there."""
    meshes = test.path("meshes")
    os.makedirs(meshes)
    for k in range(count):
        sigmesh.Mesh(*uv_sphere(nlat=14, nlon=20, lumps=0.2, seed=k)).write(
            os.path.join(meshes, f"m{k:02d}.off"))
    points = test.path("points.bin")
    sigmesh.write_points(points, *sigmesh.sample_surface(
        sigmesh.read_mesh(os.path.join(meshes, "m00.off")), 1000, seed=1))
    return meshes, ["-points", points, "-nshells", "16", "-bandwidth", "16"]


def wait_for_log(test, process, outdir):
    log = os.path.join(outdir, batch.LOG_NAME)
    deadline = time.time() + 60
    while time.time() < deadline and not (os.path.exists(log) and os.path.getsize(log)):
        time.sleep(0.02)
    test.assertIsNone(process.poll(), "the batch ended before it was interrupted")


@needs_program
class LocalCommandTest(ScratchTest):
    def test_ctrl_c_ends_with_one_line_and_status_130_and_the_rerun_resumes(self):
        count = 6
        meshes, options = make_slow_meshes(self, count)
        out = self.path("out")
        args = [meshes, "-o", out, "--workers", "2"] + options
        process = subprocess.Popen([sys.executable, "-m", "sigmesh.batch"] + args,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   start_new_session=True)
        wait_for_log(self, process, out)
        os.killpg(process.pid, signal.SIGINT)  # as a terminal's Ctrl-C does
        stdout, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 130, stderr)
        self.assertEqual(stdout, "")
        line = re.fullmatch(r"Interrupted: (\d+) of 6 meshes done; the same command again "
                            r"computes the others\n", stderr)
        self.assertIsNotNone(line, stderr)
        finished = int(line.group(1))
        log = read_log(out)
        self.assertEqual(len(log), count)
        self.assertEqual(sorted(r["status"] for r in log),
                         ["done"] * finished + ["interrupted"] * (count - finished))
        self.assertEqual({r["points"] for r in log}, {1000})  # also of the meshes not read
        self.assertLess(finished, count)
        rerun = batch_command(args)
        self.assertEqual(rerun.returncode, 0, rerun.stderr)
        self.assertEqual(rerun.stderr, "")
        self.assertIn(f"{count - finished} done, {finished} skipped, 0 failed", rerun.stdout)
        for k in range(count):
            name = f"m{k:02d}"
            self.assertEqual(read_bytes(os.path.join(out, name + ".shd")),
                             program_bytes(self, os.path.join(meshes, name + ".off"), options,
                                           "e.shd"), name)

    def test_a_fifo_and_a_device_fail_and_the_others_go_on(self):
        (ball, lump, _), _ = make_meshes(self)
        os.mkfifo(self.path("a/fifo.off"))
        os.symlink("/dev/zero", self.path("a/zero.off"))
        result = batch_command([self.path("a"), "-o", self.path("out")] + SMALL)
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertIn("4 meshes: 2 done, 0 skipped, 2 failed", result.stdout)
        self.assertEqual(sorted(result.stderr.splitlines()),
                         [f"{self.path(n)}: Not a regular file: {self.path(n)}"
                          for n in ("a/fifo.off", "a/zero.off")])
        self.assertEqual(read_bytes(self.path("out/lump.shd")), program_bytes(self, lump, SMALL))
        # --force computes again what is up to date.
        again = batch_command([self.path("a"), "-o", self.path("out"), "--force"] + SMALL)
        self.assertIn("4 meshes: 2 done, 0 skipped, 2 failed", again.stdout)
        # The batch's own files in OUTDIR: a FIFO there ends the command, unopened.
        for name in (batch.LOG_NAME, batch.MANIFEST_NAME):
            with self.subTest(name):
                out = self.path("fifo-" + name)
                os.makedirs(out)
                os.mkfifo(os.path.join(out, name))
                refused = batch_command([ball, "-o", out] + SMALL)
                self.assertEqual((refused.returncode, refused.stderr),
                                 (1, f"Not a regular file: {out}/{name}\n"))


@needs_program
class CommandTest(ScratchTest):
    def test_list_files_invalid_options_and_the_summary(self):
        (ball, lump, _), broken = make_meshes(self)
        listing = self.path("meshes.txt")
        with open(listing, "w") as f:
            f.write("# two good, one broken\na/ball.off\n\n%s\nb/broken.off\n" % lump)
        result = batch_command([listing, "-o", self.path("out"), "--workers", "2"] + SMALL)
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertIn("3 meshes: 2 done, 0 skipped, 1 failed", result.stdout)
        self.assertIn("Mesh", result.stderr)
        self.assertEqual(read_bytes(self.path("out/ball.shd")), program_bytes(self, ball, SMALL))

        invalid = batch_command([ball, "-o", self.path("out"), "-nshells", "1"])
        self.assertEqual(invalid.returncode, 1)
        self.assertEqual(invalid.stderr.strip(), "Invalid number of shells: 1 (use at least 2)")
        self.assertEqual(batch_command([ball, "-o", self.path("out"), "-nshells", "x"]).returncode,
                         1)
        self.assertEqual(batch_command([ball]).returncode, 1)  # no -o

    def test_a_killed_batch_leaves_whole_files_and_resumes(self):
        count = 6
        meshes, options = make_slow_meshes(self, count)
        args = [meshes, "-o", self.path("out"), "--workers", "2"] + options
        process = subprocess.Popen([sys.executable, "-m", "sigmesh.batch"] + args,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        wait_for_log(self, process, self.path("out"))
        os.killpg(process.pid, signal.SIGKILL)  # the command and its workers
        process.wait()
        finished = [n for n in os.listdir(self.path("out")) if n.endswith(".shd")]
        expected = {n: program_bytes(self, os.path.join(meshes, n[:-4] + ".off"), options,
                                     "e" + n) for n in [f"m{k:02d}.shd" for k in range(count)]}
        self.assertLess(len(finished), count, "the batch ended before it was interrupted")
        for name in finished:
            self.assertEqual(read_bytes(self.path("out/" + name)), expected[name], name)
        rerun = batch_command(args)
        self.assertEqual(rerun.returncode, 0, rerun.stderr)
        self.assertIn(f"{count - len(finished)} done, {len(finished)} skipped, 0 failed",
                      rerun.stdout)
        for name, data in expected.items():
            self.assertEqual(read_bytes(self.path("out/" + name)), data, name)
        self.assertEqual([n for n in os.listdir(self.path("out")) if n.endswith(".part")], [])

    @needs_dask
    def test_a_scheduler_and_workers_of_their_own(self):
        (ball, lump, _), _ = make_meshes(self)
        # Bytes the cluster would warn about inside a task graph.
        large = self.path("large.off")
        sigmesh.Mesh(*uv_sphere(nlat=160, nlon=200, seed=1)).write(large)
        self.assertGreater(os.path.getsize(large), 1 << 20)
        scheduler_file = self.path("scheduler.json")
        dask = [shutil.which("dask") or self.skipTest("needs the dask command")]
        processes = [subprocess.Popen(dask + ["scheduler", "--host", "127.0.0.1", "--port", "0",
                                              "--no-dashboard", "--scheduler-file",
                                              scheduler_file],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        try:
            deadline = time.time() + 30
            while time.time() < deadline and not os.path.exists(scheduler_file):
                time.sleep(0.05)
            time.sleep(0.1)
            with open(scheduler_file) as f:
                address = json.load(f)["address"]
            self.assertTrue(address.startswith("tcp://127.0.0.1:"), address)
            for _ in range(2):
                processes.append(subprocess.Popen(
                    dask + ["worker", address, "--nthreads", "1", "--no-dashboard", "--no-nanny",
                            "--host", "127.0.0.1"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            with distributed.Client(address, timeout=30) as client:
                client.wait_for_workers(2, timeout=30)
                result = batch_command([ball, lump, large, "-o", self.path("out"),
                                        "--scheduler", address] + SMALL)
                workers = client.scheduler_info()["workers"]
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")  # nothing but the summary
            self.assertEqual(result.stdout.count("\n"), 1)
            self.assertEqual(len(workers), 2)
            for mesh, name in ((lump, "lump"), (large, "large")):
                self.assertEqual(read_bytes(self.path(f"out/{name}.shd")),
                                 program_bytes(self, mesh, SMALL))
        finally:
            for process in reversed(processes):
                process.terminate()
            for process in processes:
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()


if __name__ == "__main__":
    import unittest
    unittest.main()
