"""The outputs of every program (sigmesh, sigmesh-points, sigmesh-grid) are written alike: an
output that is an input is refused before anything is opened, a regular file (or the file a
symbolic link names) is replaced only when whole, a failed or stopped run leaves the previous
file and no temporary one behind."""

import os
import resource
import signal
import subprocess
import time
import unittest

from support import KNOT, SIGMESH, SIGMESH_POINTS, ScratchTest, read_bytes, run

SIGMESH_GRID = os.environ.get("SIGMESH_GRID_BINARY")
SMALL = {"sigmesh": ["-nshells", "4", "-bandwidth", "4"], "points": ["-count", "5"],
         "grid": ["-nshells", "8"]}


def program(name):
    return {"sigmesh": SIGMESH, "points": SIGMESH_POINTS, "grid": SIGMESH_GRID}[name]


def file_size_limit(size):
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def snapshot(directory):
    """Every name in the directory with its link target or its bytes."""
    result = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        result[name] = ("link", os.readlink(path)) if os.path.islink(path) else read_bytes(path)
    return result


@unittest.skipUnless(SIGMESH and SIGMESH_POINTS and SIGMESH_GRID, "needs the built programs")
class ProgramOutputTest(ScratchTest):
    def setUp(self):
        super().setUp()
        self.mesh = self.path("m.off")
        with open(KNOT, "rb") as f, open(self.mesh, "wb") as g:
            g.write(f.read())
        self.pts = self.path("p.pts")
        self.assertEqual(run([SIGMESH_POINTS, self.mesh, self.pts, "-count", "3"]).returncode, 0)
        os.symlink("m.off", self.path("mesh-link.map"))
        os.symlink("m.off", self.path("mesh-link.off"))
        os.symlink("p.pts", self.path("points-link.map"))
        os.link(self.mesh, self.path("hard.map"))

    def test_grid_values_that_are_no_numbers_are_refused_before_anything_is_written(self):
        out, iso = self.path("out.map"), self.path("iso.off")
        for values in (["-blur", ""], ["-blur", "1x"], ["-blur", "inf"], ["-iso", "", iso],
                       ["-iso", "2 ", iso], ["-iso", "nan", iso]):
            with self.subTest(values):
                done = run([SIGMESH_GRID, self.mesh, out] + values + SMALL["grid"])
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (1, "", f"Invalid value for program argument: {values[1]}\n"))
                self.assertFalse(os.path.exists(out) or os.path.exists(iso))

    def test_an_output_that_is_an_input_is_refused_before_anything_is_opened(self):
        m, p = self.mesh, self.pts
        link, hard = self.path("mesh-link.map"), self.path("hard.map")
        refused = "refusing to overwrite an input\n"
        out = self.path("out.map")
        cases = [
            ("sigmesh", [m, link], f"The SHD file {link} is the mesh file {m}: {refused}"),
            ("sigmesh", [m, p, "-points", p], f"The SHD file {p} is the points file {p}: {refused}"),
            ("points", [m, hard], f"The points file {hard} is the mesh file {m}: {refused}"),
            ("points", [m, m], f"The points file {m} is the mesh file {m}: {refused}"),
            ("grid", [m, link], f"The grid file {link} is the mesh file {m}: {refused}"),
            ("grid", [m, hard], f"The grid file {hard} is the mesh file {m}: {refused}"),
            ("grid", [m, self.path("points-link.map"), "-points", p],
             f"The grid file {self.path('points-link.map')} is the points file {p}: {refused}"),
            ("grid", [m, out, "-iso", "0.5", m], f"The mesh file {m} is the mesh file {m}: {refused}"),
            ("grid", [m, out, "-iso", "0.5", self.path("mesh-link.off")],
             f"The mesh file {self.path('mesh-link.off')} is the mesh file {m}: {refused}"),
            ("grid", [m, out, "-iso", "0.5", out],
             f"The mesh file {out} is the grid file {out}: refusing to write both to one file\n"),
        ]
        before = snapshot(self.dir)
        for name, args, message in cases:
            with self.subTest(program=name, args=args):
                result = run([program(name)] + args + SMALL[name])
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, "", message))
                self.assertEqual(snapshot(self.dir), before)

    def test_a_failed_write_keeps_the_previous_file(self):
        # Past the file-size limit every write fails, as on a full disk.
        outputs = {"sigmesh": "out.shd", "points": "out.pts", "grid": "out.map"}
        large = {"sigmesh": ["-nshells", "8", "-bandwidth", "8", "-sig", "3"],
                 "points": ["-count", "100000"], "grid": ["-nshells", "32"]}
        for name in outputs:
            for through_link in (False, True):
                with self.subTest(program=name, through_link=through_link):
                    target = self.path(outputs[name])
                    with open(target, "wb") as f:
                        f.write(b"the previous output\n")
                    named = target
                    if through_link:
                        named = self.path("link-" + outputs[name])
                        os.symlink(outputs[name], named)
                    before = snapshot(self.dir)
                    result = subprocess.run([program(name), self.mesh, named] + large[name],
                                            preexec_fn=file_size_limit(4000),
                                            capture_output=True, text=True, timeout=60)
                    self.assertEqual(result.returncode, 255, result.stderr)
                    last = {"sigmesh": "", "points": f"Unable to write points file {named}: File too "
                            "large\n", "grid": f"Unable to write grid file {named}\n"}[name]
                    self.assertTrue(result.stderr.endswith(last), result.stderr)
                    self.assertEqual(snapshot(self.dir), before)
                    os.remove(target)
                    if through_link:
                        os.remove(named)

    def test_a_level_without_a_surface_keeps_both_files(self):
        grid, surface = self.path("out.map"), self.path("surface.off")
        for path in (grid, surface):
            with open(path, "wb") as f:
                f.write(b"the previous output\n")
        before = snapshot(self.dir)
        result = run([SIGMESH_GRID, self.mesh, grid, "-nshells", "8", "-iso", "-5", surface])
        self.assertEqual((result.returncode, result.stderr), (255, "No surface at level -5\n"))
        self.assertEqual(snapshot(self.dir), before)

    def test_an_output_that_cannot_be_opened_is_found_before_any_work(self):
        grid, missing = self.path("out.map"), self.path("missing/surface.off")
        with open(grid, "wb") as f:
            f.write(b"the previous output\n")
        before = snapshot(self.dir)
        cases = [
            ([self.mesh, self.path("missing/out.map")], "Unable to open grid file "
             f"{self.path('missing/out.map')}: No such file or directory\n"),
            ([self.mesh, grid, "-iso", "0.5", missing],
             f"Unable to open mesh file {missing}: No such file or directory\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run([SIGMESH_GRID] + args + ["-nshells", "8", "-v"])
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (255, "", message))
                self.assertEqual(snapshot(self.dir), before)

    def test_through_a_symbolic_link_the_file_it_names_is_replaced_whole(self):
        for name, output in (("points", "out.pts"), ("grid", "out.map"), ("sigmesh", "out.shd")):
            with self.subTest(program=name):
                direct = self.path("direct-" + output)
                self.assertEqual(run([program(name), self.mesh, direct] + SMALL[name]).returncode, 0)
                target, link = self.path(output), self.path("link-" + output)
                with open(target, "wb") as f:
                    f.write(b"x" * 100000)
                os.chmod(target, 0o640)
                os.symlink(output, link)
                result = run([program(name), self.mesh, link] + SMALL[name])
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(os.readlink(link), output)
                self.assertEqual(read_bytes(target), read_bytes(direct))
                self.assertEqual(os.stat(target).st_mode & 0o777, 0o640)

    def test_a_stopped_run_leaves_the_previous_file_and_no_temporary_one(self):
        slow = {"points": ["-count", "100000000"], "grid": ["-nshells", "128"]}
        outputs = {"points": "out.pts", "grid": "out.map"}
        for name in slow:
            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(program=name, signal=number):
                    target = self.path(outputs[name])
                    with open(target, "wb") as f:
                        f.write(b"the previous output\n")
                    before = snapshot(self.dir)
                    status = self.stop_when_writing(name, slow[name], target, number)
                    self.assertEqual(status, -number)
                    self.assertEqual(snapshot(self.dir), before)
                    os.remove(target)

    def stop_when_writing(self, name, args, target, number):
        """Runs the program until its temporary file appears, then sends the signal. A run
        that ends before it can be caught is started again."""
        for _ in range(20):
            before = set(os.listdir(self.dir))
            process = subprocess.Popen([program(name), self.mesh, target] + args,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 30
            while process.poll() is None and time.monotonic() < deadline:
                if set(os.listdir(self.dir)) - before:
                    process.send_signal(number)
                    break
                time.sleep(0.001)
            status = process.wait(timeout=60)
            if status != 0:
                return status
        self.fail(f"{name} ended every time before its temporary file could be seen")


if __name__ == "__main__":
    unittest.main()
