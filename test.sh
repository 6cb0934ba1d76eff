#!/usr/bin/env bash
# Builds everything and runs every test, the window tests under a private Xvfb.
# On a fresh Debian 12 machine run as root: installs what it needs.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
ensure_packages $TEST_PACKAGES

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2
ln -sf "$build/compile_commands.json" compile_commands.json
tools/with-xvfb ctest --test-dir "$build" --output-on-failure -j2
