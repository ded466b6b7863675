#!/usr/bin/env python3
"""sigmesh.view on a large mesh in headless Chromium: how long the page takes to load and a
click to answer.

    PYTHONPATH=build/python python3 bench/view_bench.py [--triangles 1000000] [--points 1000]
                                                        [--clicks 5]

On the generated knot tube of tool_bench.py (a binary PLY file), starts the viewer at the
default descriptor settings and prints: the viewer's time until its data is ready (reading, drawing
and describing the points, the buffers), the page's time from navigation until the mesh is
drawn, and for every click the time until the new colours are set and until they are drawn.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))
from tool_bench import knot_tube  # noqa: E402
from test_view_browser import BrowserTest, start_chromium  # noqa: E402
from support import Viewer  # noqa: E402

import sigmesh  # noqa: E402


class _Driver(BrowserTest):
    """The browser test's helpers, outside a test run."""

    def __init__(self, browser):
        super().__init__()
        type(self).browser = browser

    def runTest(self):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--triangles", type=int, default=1000000)
    parser.add_argument("--points", type=int, default=1000)
    parser.add_argument("--clicks", type=int, default=5)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        vertices, faces, _ = knot_tube(options.triangles)
        path = os.path.join(work, "tube.ply")
        sigmesh.Mesh(vertices, faces).write(path)
        print(f"mesh: {len(faces)} triangles, {len(vertices)} vertices")

        began = time.perf_counter()
        viewer = Viewer([path, "-count", str(options.points)], timeout=600)
        print(f"viewer ready: {time.perf_counter() - began:.2f} s")
        browser, reason = start_chromium()
        if browser is None:
            viewer.stop()
            sys.exit(reason)
        try:
            driver = _Driver(browser)
            began = time.perf_counter()
            browser.get(viewer.address)
            while not driver.state("ready"):
                if driver.state("error"):
                    sys.exit(driver.state("error"))
                time.sleep(0.01)
            driver.wait_for_frames()
            print(f"page loaded and drawn: {time.perf_counter() - began:.2f} s")
            answered, drawn = [], []
            for k in range(options.clicks):
                browser.execute_script("window.sigmeshView.pick = null;")
                toward = (0.3 + 0.4 * k / max(1, options.clicks - 1), 0.5)
                driver.click(*driver.surface_pixel(driver.screenshot(), 0, toward))
                while driver.state("pick.drawnMilliseconds") is None:
                    time.sleep(0.01)
                answered.append(driver.state("pick.milliseconds"))
                drawn.append(driver.state("pick.drawnMilliseconds"))
            print(f"clicks: colours set in {statistics.median(answered):.0f} ms, drawn in "
                  f"{statistics.median(drawn):.0f} ms (medians of {options.clicks}; "
                  f"{', '.join(f'{a:.0f}/{d:.0f}' for a, d in zip(answered, drawn))})")
        finally:
            browser.quit()
            viewer.stop()


if __name__ == "__main__":
    main()
