#!/usr/bin/env bash
# Builds the game and starts it. On a fresh Debian 12 machine run as root: installs what it needs.
#
#   ./play.sh [OPTIONS]      the desktop game
#   ./play.sh --web [PORT]   the browser game, served on http://localhost:PORT/ (8640); it plays
#                            offline once loaded, and takes none of the desktop's options
#   ./play.sh --web --lan [PORT]  the same on every interface, for a phone on the local network;
#                            it prints the addresses to open
#   ./play.sh --windows [OPTIONS]  the Windows game, cross-built and started under Wine
set -euo pipefail
# A file named in the arguments (--level my.lvl) is found from where play.sh was started.
caller=$PWD
cd "$(dirname "$0")"
. tools/deps.sh
if [ "${1:-}" = "--web" ]; then
  # The browser game, served on the loopback interface (or with --lan on every one) until
  # stopped. The port is checked before the build, which takes minutes.
  shift
  port=8640
  lan=()
  if [ "${1:-}" = "--lan" ]; then
    lan=(--lan)
    shift
  fi
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    port=$1
    shift
  fi
  if [ "${1:-}" = "--lan" ]; then
    lan=(--lan)
    shift
  fi
  if ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
    echo "play.sh: --web takes a port number from 1 to 65535, not \"$port\"" >&2
    exit 2
  fi
  if [ $# -gt 0 ]; then
    echo "play.sh: the browser game takes no options but --lan and the port; ignoring: $*" >&2
  fi
  ensure_packages $WEB_PACKAGES
  backends/web/build.sh
  exec node backends/web/serve.mjs build/web/site "$((10#$port))" "${lan[@]}"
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
game=$PWD/build/play/skerrilan
cd "$caller"
exec "$game" "$@"
