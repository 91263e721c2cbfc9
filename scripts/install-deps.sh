#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# apt-get runs as root, through sudo otherwise; nothing runs when all are there.
# With "fuzz" it also installs what the fuzz targets need (clang and its
# libFuzzer and sanitizer runtimes).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  qt6-webengine-dev qt6-multimedia-dev libzxing-dev
  libsqlite3-dev libxml2-dev libssl-dev libqrencode-dev libgl-dev libpng-dev libjpeg-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-dseg fonts-dejavu-core
  openssl python3 dbus-daemon
  socat # hands the running program a push (README)
  # The formatter of HACKING's layout (and its git-clang-format). Its LLVM
  # library comes with lld already; it adds about 11 MB to a fresh install.
  clang-format
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
