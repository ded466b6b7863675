#!/usr/bin/env bash
# Configures and builds the project. SIGMESH_SANITIZE=1 selects the
# AddressSanitizer + UndefinedBehaviorSanitizer build (in build-sanitize/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${SIGMESH_SANITIZE:-0}" = 1 ]; then
  build="${SIGMESH_BUILD_DIR:-$root/build-sanitize}"
  flags=(-DSIGMESH_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIGMESH_BENCHMARKS=OFF)
else
  build="${SIGMESH_BUILD_DIR:-$root/build}"
  flags=(-DCMAKE_BUILD_TYPE=Release)
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" "${flags[@]}" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
echo "$build"
