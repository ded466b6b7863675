#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev libjpeg-dev libsharp-dev
  clang-format python3 python3-numpy python3-pil python3-scipy python3-mrcfile
  python3-dev pybind11-dev python3-pybind11 python3-matplotlib
  python3-dask python3-distributed python3-tqdm   # sigmesh.batch
  libjs-three   # sigmesh.view serves the system's three.js
  chromium chromium-driver python3-selenium   # the viewer's test in a headless browser
  python3-hnswlib   # sigmesh.match, for long rows
  python3-open3d   # tests: another reader of the mesh files, iso-surface checks; the benchmarks' peer
  libcgal-demo assimp-testmodels   # meshes and clouds for the optional tests and the benchmarks
  dpkg-dev file   # scripts/package.sh: the package's dependencies are read from the programs
  lintian         # the package test checks the .deb with it
)
if [ "${SIGMESH_FUZZ_SETUP:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
