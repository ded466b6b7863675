"""Tests of the SHD reader, on files built here and on a file written by the tool."""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tool"))
import shdfile  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def record(values):
    return struct.pack("<i", len(values)) + struct.pack(f"<{len(values)}f", *values)


def header(npoints, points, kind=1, nshells=4, bandwidth=8):
    data = struct.pack("<Iiiddiid", shdfile.MAGIC, npoints, kind, 2.5, 1.0, nshells, bandwidth,
                       2.0) + bytes(32)
    for p in points:
        data += struct.pack("<6f", *p)
    return data


class ReaderTest(unittest.TestCase):
    def write(self, data):
        f = tempfile.NamedTemporaryFile(delete=False, suffix=".shd")
        f.write(data)
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_without_header(self):
        shd = shdfile.read(self.write(record([1, 2, 3]) + record([4, 5, 6])))
        self.assertIsNone(shd.header)
        self.assertEqual(shd.descriptors.shape, (2, 3))
        self.assertEqual(shd.descriptors[1].tolist(), [4, 5, 6])

    def test_with_header(self):
        points = [(1, 2, 3, 0, 0, 1), (4, 5, 6, 1, 0, 0)]
        # Type 1 of 4 shells and bandwidth 8: 32 values a record.
        rows = [[7, 8] + [0] * 30, [9, 10] + [0] * 30]
        shd = shdfile.read(self.write(header(2, points) + record(rows[0]) + record(rows[1])))
        self.assertEqual(shd.header["npoints"], 2)
        self.assertEqual(shd.header["descriptor_type"], 1)
        self.assertEqual(shd.header["bandwidth"], 8)
        self.assertEqual(shd.header["sigma"], 2.0)
        self.assertEqual(shd.positions[1].tolist(), [4, 5, 6])
        self.assertEqual(shd.normals[0].tolist(), [0, 0, 1])
        self.assertEqual(shd.descriptors[:, 0].tolist(), [7, 9])

    def test_malformed_files_are_refused(self):
        point = [(0, 0, 0, 0, 0, 0)]
        cases = {
            "truncated record": (record([1, 2, 3])[:-2], "truncated record 0 at byte 0"),
            "changing count": (record([1, 2]) + record([1, 2, 3]),
                               "bad value count 3 of record 1 at byte 12"),
            "points beyond the end": (header(1000, []), "header names 1000 points"),
            "fewer records than points": (header(1, point), "0 records for 1 points"),
            # Type 0 of 2 shells gives 2 values a record.
            "record longer than the header gives": (
                header(1, point, 0, 2, 1) + record([1, 2, 3]),
                "record 0 at byte 100 holds 3 values; the header (type 0, 2 shells, "
                "bandwidth 1) gives 2"),
            "second record shorter": (
                header(2, point * 2, 2, 1, 2) + record([1, 2, 3, 4]) + record([1, 2]),
                "record 1 at byte 144 holds 2 values; the header (type 2, 1 shells, bandwidth "
                "2) gives 4"),
            "unknown type": (header(1, point, 99, 2, 1) + record([1, 2]),
                             "unknown descriptor type 99 in the header"),
            "negative type": (header(0, [], -1, 2, 1), "unknown descriptor type -1"),
        }
        for name, (data, message) in cases.items():
            with self.subTest(name):
                path = self.write(data)
                with self.assertRaises(shdfile.ShdError) as raised:
                    shdfile.read(path)
                self.assertEqual(str(raised.exception)[:len(path) + 2], f"{path}: ")
                self.assertIn(message, str(raised.exception))

    def test_records_agree_with_every_type_of_the_header(self):
        # Rows of S, S B, S B**2 and 2 S B**2 values for 3 shells of bandwidth 2.
        for kind, length in ((0, 3), (1, 6), (2, 12), (3, 24)):
            with self.subTest(kind=kind):
                rows = [list(range(length)), list(range(length, 2 * length))]
                data = header(2, [(0, 0, 0, 0, 0, 1)] * 2, kind, 3, 2)
                shd = shdfile.read(self.write(data + record(rows[0]) + record(rows[1])))
                self.assertEqual(shd.descriptors.tolist(), rows)

    def test_pipes_and_directories_are_refused_before_the_open(self):
        # A read that blocks on the pipe ends the test in seconds (SIGALRM) instead of hanging.
        signal.alarm(10)
        self.addCleanup(signal.alarm, 0)
        directory = tempfile.mkdtemp()
        self.addCleanup(os.rmdir, directory)
        pipe = os.path.join(directory, "pipe.shd")
        os.mkfifo(pipe)
        self.addCleanup(os.unlink, pipe)
        for path in (pipe, directory, "/dev/zero"):
            with self.subTest(path=path):
                with self.assertRaises(shdfile.ShdError) as raised:
                    shdfile.read(path)
                self.assertEqual(str(raised.exception), f"{path}: not a regular file")

    @unittest.skipUnless(os.environ.get("SIGMESH_BINARY"), "needs the built tool")
    def test_file_written_by_the_tool(self):
        out = self.write(b"")
        subprocess.run([os.environ["SIGMESH_BINARY"], os.path.join(ROOT, "examples", "knot.off"),
                        out, "-header", "-center", "1", "2", "3", "-sig", "1", "-nshells", "8",
                        "-bandwidth", "8"], check=True)
        shd = shdfile.read(out)
        self.assertEqual(shd.header["npoints"], 1)
        self.assertEqual(shd.header["nshells"], 8)
        self.assertEqual(shd.descriptors.shape, (1, 64))
        self.assertEqual(shd.positions[0].tolist(), [1, 2, 3])
        self.assertIn("descriptors = 1 x 64", shdfile.summary(out))


if __name__ == "__main__":
    unittest.main()
