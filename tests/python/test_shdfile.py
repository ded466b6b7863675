"""Tests of the SHD reader, on files built here and on a file written by the tool."""

import os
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


def header(npoints, points):
    data = struct.pack("<Iiiddiid", shdfile.MAGIC, npoints, 1, 2.5, 1.0, 4, 8, 2.0) + bytes(32)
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
        shd = shdfile.read(self.write(header(2, points) + record([7, 8]) + record([9, 10])))
        self.assertEqual(shd.header["npoints"], 2)
        self.assertEqual(shd.header["descriptor_type"], 1)
        self.assertEqual(shd.header["bandwidth"], 8)
        self.assertEqual(shd.header["sigma"], 2.0)
        self.assertEqual(shd.positions[1].tolist(), [4, 5, 6])
        self.assertEqual(shd.normals[0].tolist(), [0, 0, 1])
        self.assertEqual(shd.descriptors[:, 0].tolist(), [7, 9])

    def test_malformed_files_are_refused(self):
        cases = {
            "truncated record": record([1, 2, 3])[:-2],
            "changing count": record([1, 2]) + record([1, 2, 3]),
            "points beyond the end": header(1000, []),
            "fewer records than points": header(1, [(0, 0, 0, 0, 0, 0)]),
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(shdfile.ShdError):
                    shdfile.read(self.write(data))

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
