#!/usr/bin/env bash
# Builds the game and starts it. On a fresh Debian 12 machine run as root: installs what it needs.
#
#   ./play.sh [OPTIONS]      the desktop game
#   ./play.sh --web [PORT]   the browser game, served on http://localhost:PORT/ (8640)
#   ./play.sh --windows [OPTIONS]  the Windows game, cross-built and started under Wine
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
if [ "${1:-}" = "--web" ]; then
  # The browser game, served on the loopback interface until stopped.
  ensure_packages $WEB_PACKAGES
  backends/web/build.sh
  exec node backends/web/serve.mjs build/web/site "${2:-8640}"
fi
if [ "${1:-}" = "--windows" ]; then
  shift
  ensure_packages $WINDOWS_PACKAGES
  cmake -S . -B build/play-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_TESTS=OFF \
    -DSKERRILAN_BENCHMARKS=OFF -DCMAKE_TOOLCHAIN_FILE=backends/win32/toolchain-mingw64.cmake
  cmake --build build/play-win32 --target skerrilan
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec wine build/play-win32/skerrilan.exe "$@"
fi
ensure_packages $RUN_PACKAGES
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_TESTS=OFF \
  -DSKERRILAN_BENCHMARKS=OFF
cmake --build build/play --target skerrilan
exec build/play/skerrilan "$@"
