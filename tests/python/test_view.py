"""python3 -m sigmesh.view without a browser: what the server answers and refuses, the data
the page gets, and the command line."""

import http.client
import json
import os
import socket
import sys
import unittest

import numpy as np

import sigmesh
from sigmesh import view
from support import KNOT, SIGMESH, ScratchTest, Viewer, face_geometry, read_bytes, run

SMALL = ["-nshells", "4", "-bandwidth", "4"]


def request(address, path, method="GET", host=None):
    """(status, headers, body) of one request sent with the path exactly as given."""
    host_port = address.split("//")[1].rstrip("/")
    name, port = host_port.split(":")
    connection = http.client.HTTPConnection(name, int(port), timeout=10)
    try:
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        connection.putheader("Host", host or host_port)
        connection.endheaders()
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


class ServedKnotTest(unittest.TestCase):
    """One viewer of the knot for all the tests of what it serves."""

    COUNT, SEED = 60, 3

    @classmethod
    def setUpClass(cls):
        cls.viewer = Viewer([KNOT, "-count", str(cls.COUNT), "-seed", str(cls.SEED)] + SMALL)

    @classmethod
    def tearDownClass(cls):
        cls.status = cls.viewer.stop()

    def get(self, path, **kwargs):
        return request(self.viewer.address, path, **kwargs)

    def test_listens_on_the_loopback_address_only(self):
        self.assertTrue(self.viewer.address.startswith("http://127.0.0.1:"))
        port = int(self.viewer.address.rstrip("/").rsplit(":", 1)[1])
        # Another address of the machine, even of the loopback net, is not listened on.
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.2", port), timeout=5).close()

    def test_serves_the_page_and_the_system_three_js(self):
        for path, kind in (("/", "text/html"), ("/view.js", "text/javascript"),
                           ("/view.css", "text/css"), ("/three.min.js", "text/javascript"),
                           ("/OrbitControls.js", "text/javascript"),
                           ("/scene.json", "application/json"),
                           ("/progress.json", "application/json")):
            with self.subTest(path=path):
                status, headers, body = self.get(path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith(kind), headers)
                self.assertEqual(int(headers["Content-Length"]), len(body))
                self.assertIn("default-src 'self'", headers["Content-Security-Policy"])
        self.assertEqual(self.get("/three.min.js")[2],
                         read_bytes("/usr/share/javascript/three/three.min.js"))
        status, headers, body = self.get("/", method="HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertGreater(int(headers["Content-Length"]), 0)

    def test_refuses_every_other_path_method_and_host(self):
        mesh = os.path.abspath(KNOT)
        paths = ["/etc/passwd", "//etc/passwd", "/../../../../etc/passwd",
                 "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/.%2e/.%2e/etc/passwd",
                 "/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "/view.js/../../../../etc/passwd",
                 "/mesh0/../../../../etc/passwd", "/page/view.js", "/view.py", "/sigmesh/view.py",
                 "/usr/share/javascript/three/three.min.js", "/three.js", mesh, "/" + mesh,
                 "/mesh0/", "/mesh9/vertices.bin", "/index.html", "/favicon.ico", "*",
                 "http://127.0.0.1/../../etc/passwd", "/view.js%00", "/%00"]
        for path in paths:
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"root:", body)
        for method in ("POST", "PUT", "DELETE", "OPTIONS", "PATCH"):
            with self.subTest(method=method):
                self.assertEqual(self.get("/", method=method)[0], 404)
        # A page of another site whose name resolves to this machine gets nothing.
        for host in ("evil.example", "evil.example:80", "127.0.0.1"):
            with self.subTest(host=host):
                self.assertEqual(self.get("/scene.json", host=host)[0], 404)

    def buffers(self):
        scene = json.loads(self.get("/scene.json")[2])
        (pane,) = scene["panes"]
        data = {name: self.get("/" + path)[2] for name, path in pane["buffers"].items()}
        return scene, pane, data

    def test_the_buffers_are_the_mesh_the_points_and_their_descriptors(self):
        scene, pane, data = self.buffers()
        mesh = sigmesh.read_mesh(KNOT)
        positions, normals = sigmesh.sample_surface(mesh, self.COUNT, seed=self.SEED)
        offset = np.array(pane["offset"])
        vertices = np.frombuffer(data["vertices"], "<f4").reshape(-1, 3) + offset
        np.testing.assert_allclose(vertices, mesh.vertices, atol=1e-5)
        faces = np.frombuffer(data["faces"], "<u4").reshape(-1, 3)
        np.testing.assert_array_equal(faces, mesh.faces)
        points = np.frombuffer(data["points"], "<f4").reshape(-1, 3) + offset
        np.testing.assert_allclose(points, positions, atol=1e-5)
        # Computed in parts with progress, the rows are those of one call, bit for bit.
        expected = sigmesh.describe(mesh, positions, normals, nshells=4, bandwidth=4)
        rows = np.frombuffer(data["descriptors"], "<f4").reshape(self.COUNT, -1)
        self.assertEqual(rows.tobytes(), expected.tobytes())
        # Every vertex is coloured as its nearest query point: checked by brute force.
        owner = np.frombuffer(data["owner"], "<u4")
        squared = ((mesh.vertices[:, None] - positions[None].astype(np.float64)) ** 2).sum(-1)
        picked = squared[np.arange(len(owner)), owner]
        np.testing.assert_allclose(picked, squared.min(axis=1), rtol=1e-9, atol=1e-12)
        self.assertEqual((pane["npoints"], pane["nvalues"], pane["nfaces"]),
                         (self.COUNT, expected.shape[1], len(mesh.faces)))
        self.assertEqual(len(scene["colours"]), 3 * 256)
        # The radius of the balls: 2.5 times the area-weighted mean distance of the face
        # centroids from the mesh's area-weighted centroid.
        areas, _ = face_geometry(mesh.vertices, mesh.faces)
        centroids = mesh.vertices[mesh.faces].mean(axis=1)
        centre = (areas[:, None] * centroids).sum(axis=0) / areas.sum()
        radius = 2.5 * (areas * np.linalg.norm(centroids - centre, axis=1)).sum() / areas.sum()
        self.assertAlmostEqual(pane["radius"], radius, delta=1e-9 * radius)

    def test_progress_says_it_is_ready(self):
        progress = json.loads(self.get("/progress.json")[2])
        self.assertEqual((progress["state"], progress["fraction"]), ("ready", 1.0))


class DescribeInPartsTest(unittest.TestCase):
    def test_parts_equal_one_call_and_progress_counts_up(self):
        mesh = sigmesh.read_mesh(KNOT)
        positions, normals = sigmesh.sample_surface(mesh, 90, seed=5)
        options = sigmesh.descriptors.options_of(nshells=4, bandwidth=4, threads=2)
        reports = []
        # part_seconds 0 makes every part as short as the grid's rebuild allows: many parts.
        rows = view.describe_with_progress(mesh, positions, normals, options,
                                           lambda done, total: reports.append((done, total)),
                                           part_seconds=0.0)
        expected = sigmesh.describe(mesh, positions, normals, nshells=4, bandwidth=4)
        self.assertEqual(rows.tobytes(), expected.tobytes())
        done = [d for d, _ in reports]
        self.assertGreaterEqual(len(reports), 3)
        self.assertEqual(done[0], 1)
        self.assertEqual(done, sorted(set(done)))
        self.assertEqual(reports[-1], (90, 90))


class ProgressTest(unittest.TestCase):
    def test_compute_reports_each_part_and_skips_shapes_with_descriptors(self):
        mesh = sigmesh.read_mesh(KNOT)
        positions, normals = sigmesh.sample_surface(mesh, 40, seed=1)
        given = np.zeros((3, 4), np.float32)
        shapes = [view.Shape("knot.off", mesh, positions, normals),
                  view.Shape("given.off", mesh, positions[:3], normals[:3], given)]
        echoed = []
        progress = view.Progress(echoed.append)
        view.compute(shapes, sigmesh.descriptors.options_of(nshells=4, bandwidth=4), progress)
        self.assertEqual(echoed[0], "knot.off: describing 40 points")
        self.assertEqual(echoed[1], "knot.off: 1 of 40 points described")
        self.assertEqual(echoed[-1], "knot.off: 40 of 40 points described")
        self.assertEqual(json.loads(progress.json()),
                         {"state": "computing", "message": echoed[-1], "fraction": 1.0})
        self.assertEqual(shapes[0].descriptors.shape, (40, 4))
        self.assertIs(shapes[1].descriptors, given)
        self.assertFalse(any("given.off" in line for line in echoed))


class CommandTest(ScratchTest):
    def viewer_fails(self, args):
        return run([sys.executable, "-m", "sigmesh.view"] + args)

    def test_invalid_arguments_end_with_status_1(self):
        cases = [
            (["-nshells", "1"], "Invalid number of shells: 1 (use at least 2)"),
            (["-sig", "7"], "Invalid descriptor type: 7 (use 0, 1, 2 or 3)"),
            (["-count", "0"], "Invalid number of points: 0 (use at least 1)"),
            (["-seed", "-1"], "Invalid seed: -1"),
            (["--port", "70000"], "Invalid port: 70000"),
            (["-sigm", "2"], "unrecognized arguments: -sigm"),
            (["--compare", KNOT, "a.shd", "b.shd"], "--compare takes a mesh and at most one"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.viewer_fails([KNOT] + args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")  # no server was started

    def test_files_that_cannot_be_used_end_with_status_255(self):
        empty = self.path("empty.bin")
        open(empty, "wb").close()
        cases = [([self.path("missing.off")], "missing.off"),
                 ([KNOT, self.path("missing.shd")], "missing.shd"),
                 ([KNOT, "-points", empty], "holds no point")]
        if SIGMESH:
            bare = self.path("bare.shd")
            self.assertEqual(run([SIGMESH, KNOT, bare] + SMALL).returncode, 0)
            cases.append(([KNOT, bare], "has no header with the points: write it with "
                                        "-header, or give the points file with -points"))
            cases.append(([KNOT, "--compare", KNOT, bare], "bare.shd has no header with the "
                                                           "points: write it with -header\n"))
            long_rows = self.path("long.shd")
            self.assertEqual(run([SIGMESH, KNOT, long_rows, "-header"]).returncode, 0)
            cases.append(([KNOT, "-count", "5"] + SMALL + ["--compare", KNOT, long_rows],
                          "differ in length (4 and 32)"))
        for args, message in cases:
            with self.subTest(args=args):
                result = self.viewer_fails(args)
                self.assertEqual(result.returncode, 255, result.stderr)
                self.assertIn(message, result.stderr)

    def test_a_computation_that_fails_ends_the_viewer_with_status_255(self):
        # With the grid around the mesh, a point beyond the ball of the mesh's box is refused,
        # once the server is up.
        far = self.path("far.bin")
        sigmesh.write_points(far, [[0.0, 0.0, 0.0], [1e4, 0.0, 0.0]])
        result = self.viewer_fails([KNOT, "-points", far, "-mesh_grid"] + SMALL)
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertTrue(result.stdout.startswith("sigmesh.view: http://127.0.0.1:"))
        # The message is the whole run's, numbering the points as the file does, once.
        expected = "the first is point 1 (10000 0 0)"
        self.assertIn(expected, result.stderr.splitlines()[-1])
        self.assertEqual(result.stderr.count(expected), 1)

    @unittest.skipUnless(SIGMESH, "needs the built program")
    def test_meshes_compared_are_checked_before_anything_is_computed(self):
        shd = self.path("knot.shd")
        self.assertEqual(run([SIGMESH, KNOT, shd, "-header"] + SMALL).returncode, 0)
        longer = self.viewer_fails([KNOT, "-count", "5", "-nshells", "5", "-bandwidth", "4",
                                    "--compare", KNOT, shd])
        self.assertEqual(longer.returncode, 255)
        self.assertIn("differ in length (5 and 4)", longer.stderr)
        self.assertNotIn("describing", longer.stderr)
        # Of equal length but made otherwise: shown, with a note that says how they differ.
        viewer = Viewer([KNOT, "-count", "5", "-sigma", "2"] + SMALL + ["--compare", KNOT, shd])
        self.assertEqual(viewer.stop(), 0)
        self.assertIn("Note: the descriptors of knot.off and knot.off are made with other "
                      "settings (sigma 2 and 2.82843)", viewer.stderr)
        same = Viewer([KNOT, "-count", "5"] + SMALL + ["--compare", KNOT, shd])
        self.assertEqual(same.stop(), 0)
        self.assertNotIn("Note", same.stderr)

    def test_points_whose_balls_miss_the_mesh_are_counted_over_the_whole_set(self):
        points = self.path("some-far.bin")
        near = np.zeros((30, 3))
        sigmesh.write_points(points, np.vstack([near, [[50, 0, 0], [0, 60, 0]], near]))
        viewer = Viewer([KNOT, "-points", points] + SMALL)
        self.assertEqual(viewer.stop(), 0)
        warnings = [line for line in viewer.stderr.splitlines() if "Warning" in line]
        self.assertEqual(len(warnings), 1, viewer.stderr)
        self.assertIn("knot.off: 2 of 62 points lie farther than the radius", warnings[0])
        self.assertIn("(the first is point 30)", warnings[0])

    def test_the_port_given_and_a_port_in_use(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            result = self.viewer_fails([KNOT, "--port", str(port)])
            self.assertEqual(result.returncode, 255, result.stderr)
            self.assertIn(f"Unable to listen on 127.0.0.1 port {port}", result.stderr)
        viewer = Viewer([KNOT, "--port", str(port), "-count", "5"] + SMALL)
        self.assertEqual(viewer.address, f"http://127.0.0.1:{port}/")
        self.assertEqual(viewer.stop(), 0, viewer.stderr)

    def test_opens_the_browser_only_when_asked(self):
        opened = self.path("opened.txt")
        # The browser the standard library starts is $BROWSER: here one that notes the URL.
        browser = f"{sys.executable} -c \"import sys; open('{opened}', 'w').write(sys.argv[1])\" %s"
        os.environ["BROWSER"] = browser
        self.addCleanup(os.environ.pop, "BROWSER")
        for asked in (False, True):
            with self.subTest(asked=asked):
                viewer = Viewer([KNOT, "-count", "5"] + SMALL + (["--open"] if asked else []))
                self.assertEqual(viewer.stop(), 0, viewer.stderr)
                if asked:
                    with open(opened) as f:
                        self.assertEqual(f.read(), viewer.address)
                else:
                    self.assertFalse(os.path.exists(opened))

    @unittest.skipUnless(SIGMESH, "needs the built program")
    def test_an_shd_file_gives_the_descriptors_and_its_header_the_points(self):
        points = self.path("points.bin")
        mesh = sigmesh.read_mesh(KNOT)
        sigmesh.write_points(points, *sigmesh.sample_surface(mesh, 12, seed=2))
        for header in (True, False):
            with self.subTest(header=header):
                shd = self.path(f"knot{int(header)}.shd")
                extra = ["-header"] if header else []
                result = run([SIGMESH, KNOT, shd, "-points", points] + SMALL + extra)
                self.assertEqual(result.returncode, 0, result.stderr)
                viewer = Viewer([KNOT, shd] + ([] if header else ["-points", points]))
                try:
                    scene = json.loads(request(viewer.address, "/scene.json")[2])
                    pane = scene["panes"][0]
                    rows = request(viewer.address, "/" + pane["buffers"]["descriptors"])[2]
                    got = request(viewer.address, "/" + pane["buffers"]["points"])[2]
                finally:
                    self.assertEqual(viewer.stop(), 0, viewer.stderr)
                written = sigmesh.read_shd(shd)
                self.assertEqual(rows, written.descriptors.astype("<f4").tobytes())
                self.assertEqual(pane["radius"], written.header["radius"] if header else None)
                expected, _ = sigmesh.read_points(points)
                got = np.frombuffer(got, "<f4").reshape(-1, 3) + pane["offset"]
                np.testing.assert_allclose(got, expected, atol=1e-5)
                self.assertNotIn("describing", viewer.stderr)  # nothing was computed


if __name__ == "__main__":
    unittest.main()
