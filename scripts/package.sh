#!/usr/bin/env bash
# Builds the Debian package of sigmesh into the build directory (build/ unless
# SIGMESH_BUILD_DIR says otherwise) and prints its path: build/sigmesh_<version>_<arch>.deb.
# It holds everything cmake --install puts under /usr (the programs, the manual page, the
# libraries with their headers and CMake package configuration, the Python package) and
# depends on the Debian packages of the libraries the programs load. Install it with
#   apt-get install ./build/sigmesh_*.deb
# Extra arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# A package is always a plain optimized build, whatever the build directory held before.
build=$(SIGMESH_SANITIZE=0 "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release \
  -DSIGMESH_SANITIZE=OFF -DSIGMESH_FUZZ=OFF "$@" | tail -n 1)
rm -f "$build"/sigmesh_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$build" >/dev/null)
ls "$build"/sigmesh_*.deb
