#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for the given
# number of seconds (default 60), starting from the seed corpus in tests/fuzz/corpus/.
#   scripts/fuzz.sh [seconds] [target ...]
# Crashing inputs are left in build-fuzz/crashes/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
SIGMESH_FUZZ_SETUP=1 "$root/scripts/setup.sh"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DSIGMESH_FUZZ=ON -DSIGMESH_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(mesh_off_fuzz mesh_obj_fuzz mesh_ray_fuzz mesh_stl_fuzz mesh_ply_fuzz mesh_cat_fuzz
           mesh_ifs_fuzz mesh_wrl_fuzz points_fuzz tool_fuzz)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
for target in "${targets[@]}"; do
  seeds="$root/tests/fuzz/corpus/${target%_fuzz}"
  corpus="$build/corpus/$target"
  crashes="$build/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  echo "== $target ($seconds s)"
  "$build/tests/fuzz/$target" "$corpus" "$seeds" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -timeout=10 -artifact_prefix="$crashes/" -print_final_stats=1 2>&1 |
    grep -E "^(stat::|==|SUMMARY|Done)|ERROR|crash-|timeout-|oom-" || true
done
