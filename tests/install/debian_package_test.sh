#!/usr/bin/env bash
# The Debian package as Debian's tools and a user see it: lintian finds nothing to report,
# and the package carries the project's version. Run as root on a machine without the
# package, it is also installed, imported from (which writes byte-code as root), removed and
# purged, and nothing of it may remain.
# Usage: debian_package_test.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 work=$2 version=$3

skip() { echo "skipped: $*"; exit 77; }
command -v cpack >/dev/null || skip "no cpack"
command -v lintian >/dev/null || skip "no lintian (scripts/setup.sh installs it)"
command -v dpkg-deb >/dev/null || skip "no dpkg-deb"

rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$work" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/sigmesh_*.deb)

# lintian reports through tags; "E:", "W:" and "I:" lines are errors, warnings and notes.
report=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null || true)
if grep -E '^[EWI]: ' <<<"$report"; then
  echo "lintian reports the lines above for $deb"
  exit 1
fi
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  { echo "the package's version is $(dpkg-deb -f "$deb" Version), not $version"; exit 1; }
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/sigmesh/copyright |
  grep -q '^License: BSD-3-Clause$' || { echo "the copyright file names no licence"; exit 1; }

if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null; then
  echo "installation not tried: it needs root and dpkg"
  exit 0
fi
if dpkg-query -W -f='${Status}' sigmesh 2>/dev/null | grep -q installed; then
  echo "installation not tried: a sigmesh package is installed already"
  exit 0
fi
trap 'dpkg -P sigmesh >/dev/null 2>&1 || true' EXIT
dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[ "$(/usr/bin/sigmesh --version)" = "sigmesh $version" ] || { echo "wrong installed version"; exit 1; }
(cd / && /usr/bin/python3 -c 'import sigmesh, sigmesh.shd, sigmesh.plot, sigmesh.similar
assert sigmesh.__version__ == "'"$version"'", sigmesh.__version__') || exit 1
package_dir=/usr/lib/python3/dist-packages/sigmesh
ls "$package_dir"/__pycache__/*.pyc >/dev/null || { echo "no byte-code after installation"; exit 1; }
dpkg -r sigmesh >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
if grep -i 'not empty' "$work/remove.log"; then
  echo "removal left files"
  exit 1
fi
if [ -e "$package_dir" ]; then
  find "$package_dir"
  echo "removal left the files above"
  exit 1
fi
if (cd / && /usr/bin/python3 -c 'import sigmesh' 2>/dev/null); then
  echo "sigmesh still imports after removal"
  exit 1
fi
dpkg -P sigmesh >/dev/null
left=$(dpkg -L sigmesh 2>/dev/null || true)
[ -z "$left" ] || { echo "dpkg still lists files: $left"; exit 1; }
rm -rf "$work"
