"""python3 -m sigmesh.view in a real browser: headless Chromium loads the page of the knot,
a click on the surface colours the mesh by descriptor distance, and with --compare the
other mesh lights up where it is alike. Skipped, with the reason, where Chromium cannot
start. SIGMESH_CHROMIUM and SIGMESH_CHROMEDRIVER name the programs when they are not on
the PATH; SIGMESH_VIEW_PICTURE, when set, is where the first screenshot is copied (the
README's picture)."""

import io
import os
import shutil
import sys
import tempfile
import time
import unittest

import matplotlib
import numpy as np
from PIL import Image
from scipy import ndimage

import sigmesh
from support import KNOT, SIGMESH, ScratchTest, Viewer, locate_on_faces, mesh_size, run

COUNT, SEED = 150, 1
OPTIONS = ["-nshells", "8", "-bandwidth", "8", "-scale", "0.3"]
BACKGROUND = np.array([0xF4, 0xF4, 0xF4])
BUILD = os.environ.get("SIGMESH_BUILD_DIR", tempfile.gettempdir())


def start_chromium():
    """A headless Chromium driven by chromedriver, or the reason it cannot start."""
    try:
        from selenium import webdriver
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        return None, f"no selenium (Debian: python3-selenium): {error}"
    binary = os.environ.get("SIGMESH_CHROMIUM") or shutil.which("chromium")
    driver = os.environ.get("SIGMESH_CHROMEDRIVER") or shutil.which("chromedriver")
    if not binary or not driver:
        return None, "no chromium or chromedriver (Debian: chromium, chromium-driver)"
    profile = tempfile.mkdtemp(prefix="sigmesh-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = binary
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}",
                 # WebGL on the software renderer, which the browser no longer falls back
                 # to by itself: the page is our own, served from this machine.
                 "--enable-unsafe-swiftshader"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # the sandbox refuses to run as root
    # The sanitizer runtime the tests preload is for the module, not for the browser.
    environment = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    try:
        browser = webdriver.Chrome(service=Service(driver, env=environment), options=options)
    except WebDriverException as error:
        shutil.rmtree(profile, ignore_errors=True)
        return None, f"Chromium does not start: {str(error).strip().splitlines()[0]}"
    browser.set_window_size(1000, 640)
    browser.profile_folder = profile
    return browser, None


def bar_colour(index):
    """The colour bar's colour `index` of 256: yellow (0, distance 0) to dark purple."""
    rgba = matplotlib.colormaps["viridis_r"](np.linspace(0.0, 1.0, 256))[index]
    return (rgba[:3] * 255).round().astype(int)


class BrowserTest(ScratchTest):
    """One browser for all the tests: starting it is most of a test's time."""

    @classmethod
    def setUpClass(cls):
        cls.browser, reason = start_chromium()
        if cls.browser is None:
            raise unittest.SkipTest(reason)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.browser.profile_folder, ignore_errors=True)

    def open(self, args):
        viewer = Viewer(args)
        self.addCleanup(viewer.stop)
        self.browser.get(viewer.address)
        deadline = time.time() + 60
        while not self.state("ready"):
            self.assertIsNone(self.state("error"))
            self.assertLess(time.time(), deadline, "the page did not load")
            time.sleep(0.05)
        self.wait_for_frames()
        return viewer

    def state(self, expression):
        return self.browser.execute_script(
            f"const v = window.sigmeshView; return v === undefined ? null : v.{expression};")

    def wait_for_frames(self):
        """Until every pane has drawn what it was last asked to."""
        deadline = time.time() + 30
        while self.browser.execute_script(
                "return window.sigmeshView.panes.some((p) => p.pending || !p.frames);"):
            self.assertLess(time.time(), deadline)
            time.sleep(0.05)

    def screenshot(self):
        return np.asarray(Image.open(io.BytesIO(self.browser.get_screenshot_as_png()))
                          .convert("RGB")).astype(int)

    def pane_rect(self, k):
        return self.browser.execute_script(
            "const r = window.sigmeshView.panes[arguments[0]].canvas.getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];", k)

    def surface_pixel(self, image, k, toward=(0.5, 0.5)):
        """A pixel of pane k well inside the drawn mesh, the one nearest the place `toward`
        (fractions of the pane's height and width) in the pane."""
        left, top, width, height = (int(round(v)) for v in self.pane_rect(k))
        region = image[top + 40:top + height - 40, left:left + width]
        mesh = np.abs(region - BACKGROUND).sum(axis=2) > 40
        inside = ndimage.binary_erosion(mesh, iterations=6)
        rows, columns = np.nonzero(inside)
        self.assertGreater(len(rows), 100, "no mesh in the picture")
        aim = np.array(region.shape[:2]) * np.array(toward)
        best = np.argmin((rows - aim[0]) ** 2 + (columns - aim[1]) ** 2)
        return left + columns[best], top + 40 + rows[best]

    def click(self, x, y):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        actions = ActionBuilder(self.browser)
        actions.pointer_action.move_to_location(int(x), int(y)).click()
        actions.perform()
        ActionChains(self.browser).reset_actions()
        deadline = time.time() + 30
        while self.state("pick") is None:
            self.assertLess(time.time(), deadline, "the click picked nothing")
            time.sleep(0.05)
        self.wait_for_frames()
        return self.state("pick")

    def colours(self, k, which):
        return np.array(self.browser.execute_script(
            f"return Array.from(window.sigmeshView.panes[arguments[0]].{which});", k)
        ).reshape(-1, 3)

    def bar_ends(self, image):
        left, top, right, bottom = self.browser.execute_script(
            "const r = document.getElementById('bar-colours').getBoundingClientRect();"
            "return [r.left, r.top, r.right, r.bottom];")
        row = int(top + bottom) // 2
        return image[row, int(np.ceil(left))], image[row, int(np.floor(right)) - 1]

    def bar_labels(self):
        return [float(e.text) for e in self.browser.find_elements("css selector",
                                                                  "#bar-labels span")]

    def test_a_click_colours_the_knot_by_descriptor_distance(self):
        self.open([KNOT, "-count", str(COUNT), "-seed", str(SEED)] + OPTIONS)
        before = self.screenshot()
        x, y = self.surface_pixel(before, 0)
        pick = self.click(x, y)
        after = self.screenshot()
        Image.fromarray(after.astype(np.uint8)).save(os.path.join(BUILD, "view-knot.png"))
        if os.environ.get("SIGMESH_VIEW_PICTURE"):
            Image.fromarray(after.astype(np.uint8)).save(os.environ["SIGMESH_VIEW_PICTURE"])

        mesh = sigmesh.read_mesh(KNOT)
        positions, normals = sigmesh.sample_surface(mesh, COUNT, seed=SEED)
        rows = sigmesh.describe(mesh, positions, normals, nshells=8, bandwidth=8, scale=0.3)
        # The click hit the surface, and picked the query point nearest the spot.
        spot = np.array(pick["spot"])
        face, _, _ = locate_on_faces(spot[None], mesh.vertices, mesh.faces,
                                     1e-4 * mesh_size(mesh.vertices))
        self.assertGreaterEqual(face[0], 0, f"{spot} is not on the knot")
        index = pick["index"]
        self.assertEqual(index, np.argmin(((positions - spot) ** 2).sum(axis=1)))

        # The mesh's colours changed: most of its pixels, and every colour is that of the
        # vertex's nearest query point's distance along the bar.
        mesh_pixels = np.abs(before - BACKGROUND).sum(axis=2) > 40
        changed = np.abs(after - before).sum(axis=2) > 30
        self.assertGreater((changed & mesh_pixels).sum() / mesh_pixels.sum(), 0.5)
        distances = np.linalg.norm(rows.astype(np.float64) - rows[index], axis=1)
        owner = np.argmin(((mesh.vertices[:, None] - positions[None]) ** 2).sum(-1), axis=1)
        steps = np.floor(distances / distances.max() * 255 + 0.5).astype(int)
        vertex_colours = self.colours(0, "vertexColours")
        expected = np.array([bar_colour(s) for s in steps[owner]])
        self.assertLessEqual(np.abs(vertex_colours - expected).max(), 3)

        # The picked point's own colour is the near end of the bar as drawn, labelled 0 to
        # the largest distance.
        near, far = self.bar_ends(after)
        own = self.colours(0, "pointColours")[index]
        np.testing.assert_allclose(own, bar_colour(0), atol=1)
        np.testing.assert_allclose(near, own, atol=3)
        np.testing.assert_allclose(far, bar_colour(255), atol=3)
        self.assertTrue((vertex_colours[owner == index] == own).all())
        labels = self.bar_labels()
        self.assertEqual(labels[0], 0.0)
        self.assertAlmostEqual(labels[-1], distances.max(), delta=5e-3 * distances.max())
        self.assertEqual(labels, sorted(labels))
        # The page's clicks are fast: the distances and colours of the knot in milliseconds.
        self.assertLess(pick["milliseconds"], 500)

        # b shows the ball of the picked point's descriptor, p hides the query points.
        radius, offset = self.browser.execute_script(
            "const facts = window.sigmeshView.panes[0].facts; return [facts.radius, facts.offset];")
        body = self.browser.find_element("css selector", "body")
        body.send_keys("bp")
        self.wait_for_frames()
        ball, hidden = self.browser.execute_script(
            "const p = window.sigmeshView.panes[0];"
            "return [[p.ball.visible, p.ball.scale.x, ...p.ball.position.toArray()],"
            "        !p.cloud.visible];")
        self.assertEqual(ball[:2], [True, radius])
        np.testing.assert_allclose(np.array(ball[2:]) + offset, positions[index], atol=1e-5)
        self.assertTrue(hidden)

    def test_the_page_shows_the_progress_of_the_computation(self):
        # Enough points, on one thread, for the computation to last beyond the page's start.
        viewer = Viewer([KNOT, "-count", "6000", "-threads", "1"], wait=False)
        self.addCleanup(viewer.stop)
        self.browser.get(viewer.address)
        deadline = time.time() + 60
        while True:
            status, fraction = self.browser.execute_script(
                "const bar = document.getElementById('progress');"
                "return [document.getElementById('status').textContent,"
                "        bar.hidden ? null : bar.value];")
            if status.endswith(" of 6000 points described") and 0 < fraction < 1:
                break
            self.assertFalse(self.state("ready"), "the page was ready before it was seen")
            self.assertLess(time.time(), deadline, status)
            time.sleep(0.02)
        done = int(status.split(": ")[1].split()[0])
        self.assertAlmostEqual(fraction, done / 6000, places=3)

    def test_drag_orbits_and_the_wheel_zooms_without_picking(self):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
        from selenium.webdriver.common.action_chains import ActionChains
        self.open([KNOT, "-count", "20"] + OPTIONS)
        x, y = self.surface_pixel(self.screenshot(), 0)

        def camera():
            return self.browser.execute_script(
                "return window.sigmeshView.panes[0].camera.position.toArray();")

        start = np.array(camera())
        drag = ActionBuilder(self.browser)
        drag.pointer_action.move_to_location(int(x), int(y)).pointer_down()
        for step in range(1, 6):
            drag.pointer_action.move_to_location(int(x) + 20 * step, int(y))
        drag.pointer_action.pointer_up()
        drag.perform()
        self.wait_for_frames()
        orbited = np.array(camera())
        # An orbit keeps the camera's distance to the target and moves it.
        self.assertGreater(np.linalg.norm(orbited - start), 0.05 * np.linalg.norm(start))
        self.assertAlmostEqual(np.linalg.norm(orbited), np.linalg.norm(start),
                               delta=1e-3 * np.linalg.norm(start))
        canvas = self.browser.find_element("css selector", ".pane canvas")
        ActionChains(self.browser).scroll_from_origin(ScrollOrigin.from_element(canvas),
                                                      0, 300).perform()
        deadline = time.time() + 10
        while np.linalg.norm(camera()) <= 1.01 * np.linalg.norm(orbited):
            self.assertLess(time.time(), deadline, "the wheel did not zoom out")
            time.sleep(0.05)
        self.assertIsNone(self.state("pick"))  # neither was a click

    @unittest.skipUnless(SIGMESH, "needs the built program")
    def test_compare_lights_up_the_same_spot_of_the_other_mesh(self):
        # The second knot's descriptors come from the program, for the same points: the
        # clicked point's twin has the same descriptor, at distance 0.
        points, shd = self.path("points.bin"), self.path("knot.shd")
        mesh = sigmesh.read_mesh(KNOT)
        sigmesh.write_points(points, *sigmesh.sample_surface(mesh, COUNT, seed=SEED))
        result = run([SIGMESH, KNOT, shd, "-points", points, "-header"] + OPTIONS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.open([KNOT, "-count", str(COUNT), "-seed", str(SEED)] + OPTIONS +
                  ["--compare", KNOT, shd])
        picked = []
        for clicked, other, toward in ((0, 1, (0.5, 0.5)), (1, 0, (0.3, 0.3))):
            with self.subTest(clicked=clicked):
                before = self.colours(other, "vertexColours")
                self.browser.execute_script("window.sigmeshView.pick = null;")
                pick = self.click(*self.surface_pixel(self.screenshot(), clicked, toward))
                self.assertEqual(pick["pane"], clicked)
                self.assertNotIn(pick["index"], picked)  # another spot than before
                picked.append(pick["index"])
                self.assertEqual(pick["marked"][other], pick["index"])
                twin = self.colours(other, "pointColours")[pick["index"]]
                np.testing.assert_allclose(twin, bar_colour(0), atol=1)
                self.assertTrue((self.colours(other, "vertexColours") != before).any())
        Image.fromarray(self.screenshot().astype(np.uint8)).save(
            os.path.join(BUILD, "view-knot-compare.png"))


if __name__ == "__main__":
    outcome = unittest.main(exit=False).result
    # No browser: the status CTest counts as skipped, not passed.
    everything_skipped = outcome.skipped and outcome.wasSuccessful() and \
        len(outcome.skipped) >= outcome.testsRun
    sys.exit(77 if everything_skipped else 0 if outcome.wasSuccessful() else 1)
