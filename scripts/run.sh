#!/usr/bin/env bash
# Sets up the machine, builds sigmesh and runs it. Without arguments it
# describes the example mesh shipped in examples/ and prints the run's progress.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$("$root/scripts/build.sh" | tail -n 1)
if [ $# -eq 0 ]; then
  set -- "$root/examples/knot.off" "$build/knot.shd" -v
fi
exec "$build/sigmesh" "$@"
