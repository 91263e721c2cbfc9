#!/usr/bin/env bash
# Runs every PNG, JPEG and GIF under a folder (default /usr/share) through
# the picture loader's checks and decoders and through Qt's readers alone,
# and compares their sizes and pixels (PictureTree in test_platform):
#
#   tests/compare-pictures.sh [FOLDER] [BUILD]
#
# Prints the counts, and each picture the loader refused, could not decode
# or decoded otherwise; exit status 1 when there is any.
set -euo pipefail
folder=${1:-/usr/share}
build=${2:-build}
export QT_QPA_PLATFORM=offscreen
TIDE_PICTURE_TREE="$folder" exec "$build/tests/test_platform" --gtest_filter='PictureTree.*'
