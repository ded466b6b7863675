"""The command python3 -m sigmesh.batch: list files, invalid arguments and the summary, an
interrupted batch and its rerun, and a scheduler and workers started as processes of their own."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

import sigmesh
from support import ScratchTest, read_bytes, uv_sphere
from test_batch import SMALL, batch, distributed, make_meshes, needs_dask, program_bytes


def batch_command(args, **kwargs):
    return subprocess.run([sys.executable, "-m", "sigmesh.batch"] + args, capture_output=True,
                          text=True, timeout=120, **kwargs)


@needs_dask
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

    def test_an_interrupted_batch_leaves_whole_files_and_resumes(self):
        meshes = self.path("meshes")
        os.makedirs(meshes)
        count = 6
        for k in range(count):
            sigmesh.Mesh(*uv_sphere(nlat=14, nlon=20, lumps=0.2, seed=k)).write(
                os.path.join(meshes, f"m{k:02d}.off"))
        # Enough points that a mesh takes a good part of a second: the batch is still
        # computing when the first file is there.
        points = self.path("points.bin")
        sigmesh.write_points(points, *sigmesh.sample_surface(
            sigmesh.read_mesh(os.path.join(meshes, "m00.off")), 1000, seed=1))
        options = ["-points", points, "-nshells", "16", "-bandwidth", "16"]
        args = [meshes, "-o", self.path("out"), "--workers", "2"] + options
        process = subprocess.Popen([sys.executable, "-m", "sigmesh.batch"] + args,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        log = self.path("out/" + batch.LOG_NAME)
        deadline = time.time() + 60
        while time.time() < deadline and not (os.path.exists(log) and os.path.getsize(log)):
            time.sleep(0.05)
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

    def test_a_scheduler_and_workers_of_their_own(self):
        (ball, lump, _), _ = make_meshes(self)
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
                result = batch_command([ball, lump, "-o", self.path("out"), "--scheduler",
                                        address] + SMALL)
                workers = client.scheduler_info()["workers"]
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(len(workers), 2)
            self.assertEqual(read_bytes(self.path("out/lump.shd")), program_bytes(self, lump, SMALL))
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
