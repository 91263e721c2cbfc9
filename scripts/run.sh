#!/usr/bin/env bash
# Starts the simulated portal (when built) and the app with the same settings;
# stops the portal when the app quits. Without a display the app walks
# itself headless by scripts/walk.scenario (or $TIDE_SCENARIO), as a fresh
# install in folders beside the build, and saves the pictures the walk takes
# beside the build.
set -euo pipefail
build=${1:-build}
shift || true
config=${TIDE_CONFIG:-$build/tide.conf}

sim=$build/tools/portal-sim/portal-sim
sim_pid=
if [ -x "$sim" ]; then
  # Every request the portal sees goes to $build/portal-sim-requests.jsonl.
  sim_log=$build/portal-sim.log
  "$sim" --config "$config" --record "$build/portal-sim-requests.jsonl" >"$sim_log" 2>&1 &
  sim_pid=$!
  # A portal that could not start (its port taken) is gone already: that does
  # not change the run's status.
  trap 'kill "$sim_pid" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
  # Wait until it listens (it prints its ports), at most 5 seconds.
  for _ in $(seq 50); do
    grep -q '^PORTS ' "$sim_log" 2>/dev/null && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$sim_log"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  scenario=${TIDE_SCENARIO:-$(dirname "$0")/walk.scenario}
  # The walk starts from a fresh install each time, in folders of its own.
  walk_data=$build/walk-data
  walk_keychain=$build/walk-keychain
  rm -rf "$walk_data" "$walk_keychain"
  echo "No display: walking the app headless by $scenario; pictures go to $build"
  "$build/tide" --config "$config" --offscreen --data-dir "$walk_data" --keychain-dir "$walk_keychain" \
    --scenario "$scenario" --shot-dir "$build" "$@"
else
  "$build/tide" --config "$config" "$@"
fi
