#!/usr/bin/env bash
# Regenerates the pictures in the README: docs/knot-descriptors.png, the descriptors of 300
# points drawn from examples/knot.off, drawn by sigmesh.plot, and docs/knot-view.png, the
# viewer's page after a click on the knot, taken by its browser test. Builds first when needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SIGMESH_BUILD_DIR:-$root/build}"
if [ ! -x "$build/sigmesh-points" ] || [ ! -d "$build/python/sigmesh" ]; then
  SIGMESH_BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/sigmesh-points" "$root/examples/knot.off" "$work/points.bin" -count 300 -seed 1
"$build/sigmesh" "$root/examples/knot.off" "$work/knot.shd" -points "$work/points.bin" -header
mkdir -p "$root/docs"
PYTHONPATH="$build/python" /usr/bin/python3 -m sigmesh.plot "$work/knot.shd" \
  -o "$root/docs/knot-descriptors.png"
echo "$root/docs/knot-descriptors.png"
(cd "$root/tests/python" && PYTHONPATH="$build/python" SIGMESH_BINARY="$build/sigmesh" \
  SIGMESH_BUILD_DIR="$build" SIGMESH_VIEW_PICTURE="$root/docs/knot-view.png" \
  /usr/bin/python3 test_view_browser.py BrowserTest.test_a_click_colours_the_knot_by_descriptor_distance)
echo "$root/docs/knot-view.png"
