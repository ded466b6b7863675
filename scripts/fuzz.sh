#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for the given
# number of seconds (default 60), starting from the seeds in tests/fuzz/corpus/ and the
# test fixtures of the target's format (fixture_seeds below), with the format's keywords
# from tests/fuzz/dict/.
#   scripts/fuzz.sh [seconds] [target ...]
# SIGMESH_FUZZ_JOBS=N runs N targets at a time (default 1); SIGMESH_FUZZ_BUILD_JOBS sets
# the build's parallelism. Each run's log is build-fuzz/logs/<target>.log; crashing
# inputs are left in build-fuzz/crashes/<target>/. The exit status is nonzero when any
# target found a fault.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
SIGMESH_FUZZ_SETUP=1 "$root/scripts/setup.sh"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"
jobs="${SIGMESH_FUZZ_JOBS:-1}"
cmake -S "$root" -B "$build" -DSIGMESH_FUZZ=ON -DSIGMESH_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(mesh_off_fuzz mesh_obj_fuzz mesh_ray_fuzz mesh_stl_fuzz mesh_ply_fuzz mesh_cat_fuzz
           mesh_ifs_fuzz mesh_wrl_fuzz grid_grd_fuzz grid_map_fuzz grid_phi_fuzz grid_ins_fuzz
           grid_dx_fuzz points_fuzz cloud_xyz_fuzz cloud_off_fuzz cloud_ply_fuzz cloud_obj_fuzz tool_fuzz image_bmp_fuzz image_ppm_fuzz image_jpg_fuzz
           image_pfm_fuzz image_raw_fuzz image_grd_fuzz planar_grid_grd_fuzz planar_grid_raw_fuzz
           planar_grid_pfm_fuzz polygon_fuzz grid_program_fuzz)
fi
cmake --build "$build" -j "${SIGMESH_FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
# Leaks count as faults; a huge request must fail in the reader (and be caught by the
# malloc limit), not kill the process before the limit can name it.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mkdir -p "$build/logs"

# The fixtures that seed a target as they are: the mesh files of its format, the tool's
# mesh, the points files.
fixture_seeds() {
  local name=${1%_fuzz}
  case "$name" in
    mesh_off) echo "$root/tests/fuzz/tool_mesh.off" ;;
    mesh_*) ls "$root"/tests/data/mesh/*."${name#mesh_}" "$root"/tests/data/fuzz/*."${name#mesh_}" 2>/dev/null || true ;;
    points) ls "$root"/tests/data/reference/*.pts ;;
    cloud_*) ls "$root"/tests/data/cloud/*."${name#cloud_}" 2>/dev/null || true ;;
  esac
}

run_target() {
  local target=$1
  local seeds="$build/seeds/$target"
  local corpus="$build/corpus/$target"
  local crashes="$build/crashes/$target"
  local dict="$root/tests/fuzz/dict/${target%_fuzz}.dict"
  local options=()
  [ -f "$dict" ] && options+=(-dict="$dict")
  rm -rf "$seeds"
  mkdir -p "$corpus" "$crashes" "$seeds"
  cp "$root/tests/fuzz/corpus/${target%_fuzz}"/* "$seeds"/
  for fixture in $(fixture_seeds "$target"); do cp "$fixture" "$seeds/fixture_$(basename "$fixture")"; done
  "$build/tests/fuzz/$target" "$corpus" "$seeds" "${options[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -malloc_limit_mb=256 -timeout=10 -close_fd_mask=3 -artifact_prefix="$crashes/" -print_final_stats=1 \
    >"$build/logs/$target.log" 2>&1
}

status=0
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  echo "== $target ($seconds s)"
  run_target "$target" &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then status=1; fi
  echo "== $target"
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY)|==[0-9]+== ?ERROR|Done [0-9]+ runs|Test unit written" \
    "$build/logs/$target.log" || true
done
exit $status
