#!/usr/bin/env bash
# Kills the program at random moments, many rounds over: the long run of the
# tests that do a few rounds in `make test` (tests/app/KillsAndPowerCutsTest.cpp
# and tests/app/DurableWritesTest.cpp). Each prints its figures: how many
# rounds left the login remembered, cut a write short, showed a threshold as
# set (every one found on the disk), and the metered bytes against the
# counters' move (equal: no step counted twice).
#   scripts/kill-rounds.sh [ROUNDS] [BUILD]      (default 100, build)
set -uo pipefail
rounds=${1:-100}
build=${2:-build}
tests="$build/tests/test_app"
if [ ! -x "$tests" ]; then
  echo "no $tests: build the tests first (cmake --build $build)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen TIDE_KILL_ROUNDS="$rounds"
export TIDE_SOURCE_DIR=${TIDE_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
export TIDE_BINARY_DIR=${TIDE_BINARY_DIR:-$(cd "$build" && pwd)}
"$tests" --gtest_filter='Kills.RandomKills*:Kills.AKillRightAfterSaving*:ProgramFiles.AKillInTheSecondAfterALogin*' \
  2>&1 | grep -E '^\[ *(RUN|OK|FAILED|PASSED) *\]|rounds|random kills|killed logins|Failure|Which is|shown|holds'
exit "${PIPESTATUS[0]}"
