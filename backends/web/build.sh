#!/usr/bin/env bash
# Builds the browser game into build/web/site: first a host build of the tools that need libpng
# (the end image's decoder, the icon, and any further host targets named as arguments), then the
# WebAssembly build with Debian's Emscripten. The packages are tools/deps.sh's WEB_PACKAGES.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Debian's Emscripten runs its JavaScript passes with the machine's Node.js, which does not look
# in Debian's module folder on its own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
host=build/web-host
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_DESKTOP=OFF \
  -DSKERRILAN_TESTS=OFF -DSKERRILAN_BENCHMARKS=OFF >/dev/null
cmake --build "$host" -j2 --target skerrilan-decode-image skerrilan-icon "$@"
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_TESTS=OFF \
  -DSKERRILAN_BENCHMARKS=OFF -DSKERRILAN_DECODE_IMAGE="$PWD/$host/tools/skerrilan-decode-image" \
  -DSKERRILAN_ICON_TOOL="$PWD/$host/tools/skerrilan-icon" \
  >/dev/null
cmake --build build/web -j2 --target skerrilan_web_site skerrilan_level_tools_web
