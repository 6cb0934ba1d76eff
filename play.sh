#!/usr/bin/env bash
# Builds the game and starts it. On a fresh Debian 12 machine run as root: installs what it needs.
#
#   ./play.sh [OPTIONS]      the desktop game
#   ./play.sh --web [PORT]   the browser game, served on http://localhost:PORT/ (8640); it plays
#                            offline once loaded, and takes none of the desktop's options
#   ./play.sh --web --lan [PORT]  the same on every interface, for a phone on the local network;
#                            it prints the addresses to open
#   ./play.sh --windows [OPTIONS]  the Windows game, cross-built and started under Wine
#   ./play.sh --tools        builds the level tool and the desktop game without starting it
#
# The desktop game's build also makes the level tool, build/play/tools/skerrilan-level.
set -euo pipefail
# A file named in the arguments (--level my.lvl) is found from where play.sh was started.
caller=$PWD
cd "$(dirname "$0")"
. tools/deps.sh

# Configures a build tree the first time and whenever its options or the checkout's place
# change. Otherwise the build itself runs CMake again when a CMakeLists.txt has changed, so
# this only saves the configure step a start with nothing to build does not need.
configure() {  # build dir, cmake options...
  local build=$1
  shift
  local stamp="$build/play-options" want="$PWD $*"
  if [ -f "$build/build.ninja" ] && [ -f "$build/CMakeCache.txt" ] && [ -f "$stamp" ] &&
    [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  rm -f "$stamp"
  cmake -S . -B "$build" -G Ninja "$@"
  printf '%s\n' "$want" >"$stamp"
}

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
  # Listened on for a moment as the server will, so a port taken is said before the build.
  host=127.0.0.1
  [ ${#lan[@]} -eq 0 ] || host=0.0.0.0
  if ! why=$(node -e '
    const server = require("node:net").createServer();
    server.once("error", (e) => { console.log(e.code || e.message); process.exit(1); });
    server.listen(Number(process.argv[1]), process.argv[2], () => server.close());
  ' "$((10#$port))" "$host" 2>&1); then
    if [ "$why" = EADDRINUSE ]; then
      echo "play.sh: port $((10#$port)) is taken; stop what serves on it or give another:" \
        "./play.sh --web $((10#$port % 65535 + 1))" >&2
    else
      echo "play.sh: cannot serve on port $((10#$port)) of $host: $why" >&2
    fi
    exit 1
  fi
  backends/web/build.sh
  exec node backends/web/serve.mjs build/web/site "$((10#$port))" "${lan[@]}"
fi
if [ "${1:-}" = "--windows" ]; then
  shift
  ensure_packages $WINDOWS_PACKAGES
  configure build/play-win32 -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_TESTS=OFF \
    -DSKERRILAN_BENCHMARKS=OFF -DCMAKE_TOOLCHAIN_FILE=backends/win32/toolchain-mingw64.cmake
  cmake --build build/play-win32 --target skerrilan
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec wine build/play-win32/skerrilan.exe "$@"
fi
tools_only=0
if [ "${1:-}" = "--tools" ]; then
  tools_only=1
  shift
  if [ $# -gt 0 ]; then
    echo "play.sh: --tools takes no options; ignoring: $*" >&2
  fi
fi
ensure_packages $RUN_PACKAGES
configure build/play -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_TESTS=OFF -DSKERRILAN_BENCHMARKS=OFF
# The level tool shares nearly all of its code with the game: a few files more.
cmake --build build/play --target skerrilan skerrilan-level
if [ $tools_only -eq 1 ]; then
  echo "play.sh: built $PWD/build/play/tools/skerrilan-level and $PWD/build/play/skerrilan"
  exit 0
fi
game=$PWD/build/play/skerrilan
cd "$caller"
exec "$game" "$@"
