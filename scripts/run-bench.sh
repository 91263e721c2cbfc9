#!/usr/bin/env bash
# Runs every benchmark program of the build folder (bench/bench_NAME, not the
# folders CMake makes beside them), each to its end; the status is 1 when one
# of them failed or none was built.
set -uo pipefail
build=${1:-build-release}
found=0
failed=()
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  if ! QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2; then
    failed+=("$(basename "$b")")
  fi
done
if [ $found -eq 0 ]; then
  echo "no benchmarks built in $build/bench" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
