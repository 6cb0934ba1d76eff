#!/usr/bin/env bash
# Builds the game and starts it. On a fresh Debian 12 machine run as root: installs what it needs.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
ensure_packages $RUN_PACKAGES
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_TESTS=OFF \
  -DSKERRILAN_BENCHMARKS=OFF
cmake --build build/play --target skerrilan
exec build/play/skerrilan "$@"
