#!/usr/bin/env bash
# Runs each fuzz target for FUZZ_SECONDS (default 60) over its corpus
# (BUILD/fuzz/corpus-NAME, kept between runs) and its seeds
# (tests/fuzz/seeds/NAME), JOBS targets at a time (default: half the
# processors), then prints one summary line per target:
#
#   fuzz_keystore: 812345 executions, 0 findings
#   fuzz_reply: 52310 executions, 2 findings (5 inputs) - see build-fuzz/fuzz/findings-reply/
#
# A target keeps going after a finding (the fuzzer starts again on the
# corpus it has grown), so one run collects them all. Every
# input kept (this run's and earlier ones', until the folder is emptied) is
# run once more to tell findings apart by what they report; FINDINGS.txt in
# the findings folder lists them. The whole log of a target is
# in BUILD/fuzz/NAME.log. Exit status 1 when anything was found.
#
#   FUZZ_SECONDS=600 JOBS=6 scripts/run-fuzz.sh build-fuzz
#   FUZZ_TARGETS="reply keystore" scripts/run-fuzz.sh
set -uo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# Filling fresh blocks and a large quarantine cost the targets two thirds of
# their speed; leaks and use after free are still found.
export ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=32}

targets=()
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] && [ -f "$f" ] || continue
  name=${f##*/fuzz_}
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz (build them with 'make fuzz')" >&2
  exit 2
fi

# One target: fuzz, then sort its findings out.
run_one() {
  local name=$1
  local exe="$build/fuzz/fuzz_$name"
  local corpus="$build/fuzz/corpus-$name"
  local findings="$build/fuzz/findings-$name"
  local log="$build/fuzz/$name.log"
  local seeds="$source_dir/tests/fuzz/seeds/$name"
  mkdir -p "$corpus" "$findings"
  rm -f "$findings"/FINDINGS.txt
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  # After a finding the fuzzer stops; it starts again on the grown corpus
  # until the time is up.
  : >"$log"
  local executions=0 deadline=$((SECONDS + seconds)) left
  while left=$((deadline - SECONDS)) && [ "$left" -gt 0 ]; do
    "$exe" -max_total_time="$left" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$findings/" "${dirs[@]}" >>"$log" 2>&1
    local ran
    ran=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$')
    executions=$((executions + ${ran:-0}))
    # A run that ends without its statistics (killed, crashed in the
    # fuzzer itself) counts nothing; note where the log stands.
    echo "stat::number_of_executed_units: 0" >>"$log"
  done

  local inputs=0
  for input in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*; do
    [ -f "$input" ] || continue
    inputs=$((inputs + 1))
    # What the input reports: the target's own finding line (its details
    # after " -- " left out), else the sanitizer's summary.
    local what
    what=$(timeout 120 "$exe" -runs=1 "$input" 2>&1 |
      grep -m1 -E "^fuzz_$name: |^SUMMARY: " | sed -E 's/ -- .*//; s/0x[0-9a-f]+/ADDR/g')
    [ -n "$what" ] || what="${input##*/} (no report when run again)"
    printf '%s\t%s\n' "$what" "${input##*/}" >>"$findings"/FINDINGS.txt
  done
  local distinct=0
  if [ -f "$findings"/FINDINGS.txt ]; then
    distinct=$(cut -f1 "$findings"/FINDINGS.txt | sort -u | wc -l)
  fi
  local line="fuzz_$name: ${executions:-0} executions, $distinct findings"
  if [ "$inputs" -gt 0 ]; then
    line+=" ($inputs inputs) - see $findings/FINDINGS.txt"
  fi
  echo "$line" >"$build/fuzz/$name.summary"
}

echo "== ${#targets[@]} fuzz targets for ${seconds}s each, $jobs at a time"
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
echo "== summary"
for name in "${targets[@]}"; do
  cat "$build/fuzz/$name.summary"
  grep -q ' 0 findings' "$build/fuzz/$name.summary" || status=1
done
exit $status
