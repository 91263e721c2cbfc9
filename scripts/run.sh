#!/usr/bin/env bash
# Starts the simulated portal (when built) and the app with the same settings;
# stops the portal when the app quits. Without a display the app runs
# headless for a few seconds and saves a picture of its window.
set -euo pipefail
build=${1:-build}
shift || true
config=${TIDE_CONFIG:-$build/tide.conf}

sim=$build/tools/portal-sim/portal-sim
sim_pid=
if [ -x "$sim" ]; then
  "$sim" --config "$config" &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  sleep 0.5
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running headless; the window is saved to $build/run-shot.png"
  "$build/tide" --config "$config" --offscreen --quit-after 4000 --screenshot "$build/run-shot.png" "$@"
else
  "$build/tide" --config "$config" "$@"
fi
