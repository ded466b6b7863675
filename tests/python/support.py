"""Shared helpers of the Python tests: generated meshes, scratch directories, the programs."""

import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
KNOT = os.path.join(ROOT, "examples", "knot.off")
SIGMESH = os.environ.get("SIGMESH_BINARY")
SIGMESH_POINTS = os.environ.get("SIGMESH_POINTS_BINARY")
SIGMESH_GRID = os.environ.get("SIGMESH_GRID_BINARY")


def uv_sphere(nlat=8, nlon=12, radius=1.0, lumps=0.0, seed=0):
    """A closed sphere of latitude rings and longitude segments, faces wound outwards. Its
    faces differ in area (small at the poles); `lumps` scales every vertex's radius by a
    random factor in [1 - lumps, 1 + lumps] to make the areas more uneven still."""
    theta = np.pi * np.arange(1, nlat) / nlat
    phi = 2 * np.pi * np.arange(nlon) / nlon
    ring = np.stack([np.outer(np.sin(theta), np.cos(phi)), np.outer(np.sin(theta), np.sin(phi)),
                     np.repeat(np.cos(theta)[:, None], nlon, 1)], -1).reshape(-1, 3)
    vertices = np.vstack([[0, 0, 1], ring, [0, 0, -1]]).astype(np.float64)
    rng = np.random.default_rng(seed)
    vertices *= radius * (1 + lumps * rng.uniform(-1, 1, (len(vertices), 1)))
    north, south = 0, len(vertices) - 1

    def at(i, j):
        return 1 + i * nlon + j % nlon

    faces = []
    for j in range(nlon):
        faces.append((north, at(0, j), at(0, j + 1)))
        faces.append((south, at(nlat - 2, j + 1), at(nlat - 2, j)))
        for i in range(nlat - 2):
            faces.append((at(i, j), at(i + 1, j), at(i + 1, j + 1)))
            faces.append((at(i, j), at(i + 1, j + 1), at(i, j + 1)))
    return vertices, np.array(faces, dtype=np.int64)


def face_geometry(vertices, faces):
    """Areas and unit normals (right-hand rule) of the faces, computed here with numpy."""
    a, b, c = (vertices[faces[:, k]] for k in range(3))
    cross = np.cross(b - a, c - a)
    length = np.linalg.norm(cross, axis=1)
    return length / 2, cross / length[:, None]


def locate_on_faces(points, vertices, faces, tolerance):
    """For every point, the first face it lies on (distance to the face's plane and to the
    triangle's inside within `tolerance`), or -1; the distance to that face's plane; and the
    (points x faces) mask of all the faces each point lies on (more than one near an edge)."""
    a, b, c = (vertices[faces[:, k]][None] for k in range(3))
    p = np.asarray(points, np.float64)[:, None]
    _, normals = face_geometry(vertices, faces)
    height = np.einsum("pfk,fk->pf", p - a, normals)
    q = p - height[..., None] * normals[None]
    # Barycentric coordinates of the projection; a point inside has all three in [0, 1].
    v0, v1, v2 = b - a, c - a, q - a
    d00, d01, d11 = (np.einsum("pfk,pfk->pf", x, y) for x, y in ((v0, v0), (v0, v1), (v1, v1)))
    d20, d21 = np.einsum("pfk,pfk->pf", v2, v0), np.einsum("pfk,pfk->pf", v2, v1)
    denominator = d00 * d11 - d01 * d01
    v = (d11 * d20 - d01 * d21) / denominator
    w = (d00 * d21 - d01 * d20) / denominator
    scale = np.sqrt(d00)  # edge length: barycentric slack in units of distance
    inside = (v >= -tolerance / scale) & (w >= -tolerance / scale) & \
             (v + w <= 1 + tolerance / scale) & (np.abs(height) <= tolerance)
    face = np.where(inside.any(axis=1), inside.argmax(axis=1), -1)
    return face, np.abs(height[np.arange(len(face)), np.maximum(face, 0)]), inside


def mesh_size(vertices):
    return float(np.linalg.norm(vertices.max(axis=0) - vertices.min(axis=0)))


class ScratchTest(unittest.TestCase):
    """A test case with a scratch directory of its own, removed at the end."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sigmesh-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def program_records(self, input_path, args, points=None):
        """The records sigmesh writes for the input with the arguments, at the points given
        as an (n, 3) array (None: the program's own); the run must succeed."""
        import sigmesh  # only here: some tests using this module run without the package

        shd = self.path("out.shd")
        command = [SIGMESH, input_path, shd] + args
        if points is not None:
            points_path = self.path("points.bin")
            sigmesh.write_points(points_path, points)
            command += ["-points", points_path]
        result = run(command)
        self.assertEqual(result.returncode, 0, result.stderr)
        return shd_records(shd)


def run(args, **kwargs):
    """Runs a program; returns the completed process with text output."""
    return subprocess.run(args, capture_output=True, text=True, timeout=60, **kwargs)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def shd_records(path, header_points=0):
    """The float32 records of an SHD file as raw rows, after a header of `header_points`."""
    data = read_bytes(path)
    offset = 76 + 24 * header_points if header_points else 0
    n = int(np.frombuffer(data, "<i4", 1, offset)[0])
    rows = np.frombuffer(data[offset:], np.dtype([("n", "<i4"), ("v", "<f4", (n,))]))
    assert (rows["n"] == n).all()
    return rows["v"]


needs_programs = unittest.skipUnless(SIGMESH and SIGMESH_POINTS, "needs the built programs")


class Viewer:
    """python3 -m sigmesh.view with `args`, running until stop(): its address, and its
    standard error once stopped. Waits until its data is ready unless `wait` is false."""

    def __init__(self, args, timeout=60, wait=True):
        import json
        import sys
        import time
        import urllib.request
        self.process = subprocess.Popen([sys.executable, "-m", "sigmesh.view"] + list(args),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        line = self.process.stdout.readline()
        if not line.startswith("sigmesh.view: http://"):
            self.stop()
            raise AssertionError(f"the viewer did not start: {line!r} {self.stderr}")
        self.address = line.split()[-1]
        deadline = time.time() + timeout
        while wait:
            with urllib.request.urlopen(self.address + "progress.json", timeout=10) as r:
                progress = json.load(r)
            if progress["state"] == "ready":
                break
            if progress["state"] == "failed" or time.time() > deadline:
                self.stop()
                raise AssertionError(f"the viewer is not ready: {progress}")
            time.sleep(0.05)

    def stop(self):
        """Ends the viewer as Ctrl-C does; returns its exit status."""
        import signal
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        _, self.stderr = self.process.communicate(timeout=30)
        return self.process.returncode
