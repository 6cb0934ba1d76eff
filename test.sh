#!/usr/bin/env bash
# Builds everything and runs every test, the window tests under a private Xvfb.
# On a fresh Debian 12 machine run as root: installs what it needs.
#
#   ./test.sh              the build and all tests
#   ./test.sh --quick      the same build and its tests but those labelled slow (for a local run)
#   ./test.sh --sanitize   an AddressSanitizer + UndefinedBehaviorSanitizer build: every test but
#                          the window tests labelled unsanitized (see docs/performance.md)
#   ./test.sh --fuzz [S]   builds the fuzz targets with clang and runs each for S seconds (60)
#   ./test.sh --web [S]    the browser game's build, its tests in Chromium, Firefox and WebKit, its
#                          figures (S seconds a phase, 20; --all takes 5)
#   ./test.sh --windows    the Windows game cross-built with mingw-w64, its tests under Wine
#   ./test.sh --all        all five, as CI runs them, each stage's time said as it ends
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
ensure_packages $TEST_PACKAGES

jobs=2
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

build_tests() {  # build dir, extra cmake arguments...
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja "$@"
  cmake --build "$build" -j$jobs
}

run_tests() {  # build dir, extra ctest arguments...
  local build=$1
  shift
  tools/with-xvfb ctest --test-dir "$build" --output-on-failure -j$jobs "$@"
}

plain() {  # extra ctest arguments...
  build_tests build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
  ln -sf build/test/compile_commands.json compile_commands.json
  run_tests build/test "$@"
  if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = true ]; then tools/with-xvfb tools/check-deb-install build/test; fi
}

sanitize() {
  # Debug keeps the asserts; -O1 runs the solver's and the generator's tests several times faster
  # than -O0 with the same checks (the tests' own code stays at -O0, tests/CMakeLists.txt).
  build_tests build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DSKERRILAN_SANITIZE=ON -DSKERRILAN_BENCHMARKS=OFF
  run_tests build/asan -LE unsanitized
}

fuzz() {
  local seconds=${1:-60}
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSKERRILAN_FUZZ=ON \
    -DSKERRILAN_TESTS=OFF -DSKERRILAN_BENCHMARKS=OFF
  cmake --build build/fuzz -j$jobs --target fuzz_targets
  FUZZ_JOBS=$jobs tools/run-fuzzers build/fuzz "$seconds"
}

web() {  # seconds a phase of the browser's benchmark (20)
  ensure_packages $WEB_TEST_PACKAGES
  ensure_npm
  backends/web/build.sh skerrilan-frame skerrilan-level skerrilan-daily
  cd tests/backends/web
  # The drivers only: the browsers are Debian's.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
  npm test
  npm run bench -- "${1:-20}"
  cd ../../..
}

windows() {
  ensure_packages $WINDOWS_TEST_PACKAGES
  # The Linux build's pixels of every valid PngSuite file, which WIC must give too. The host
  # tools come from the browser build's host tree, the same configuration: after --web in --all
  # there is nothing left to build there.
  local host=build/web-host
  cmake -S . -B $host -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_DESKTOP=OFF \
    -DSKERRILAN_TESTS=OFF -DSKERRILAN_BENCHMARKS=OFF
  cmake --build $host -j$jobs --target skerrilan-decode-image skerrilan-frame
  local reference=$PWD/build/win32/pngsuite-reference f
  mkdir -p "$reference"
  for f in ../shared/pngsuite/[!x]*.png; do
    $host/tools/skerrilan-decode-image "$f" "$reference/$(basename "$f").rgba"
  done
  cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=backends/win32/toolchain-mingw64.cmake -DSKERRILAN_BENCHMARKS=OFF \
    -DSKERRILAN_FRAME_TOOL="$PWD/$host/tools/skerrilan-frame"
  cmake --build build/win32 -j$jobs
  # Room for the window at --scale 2.
  SKERRILAN_PNG_REFERENCE="Z:$reference" XVFB_SCREEN=1600x1600x24 tools/with-xvfb tools/with-wine \
    ctest --test-dir build/win32 --output-on-failure -j$jobs
}

# Runs one stage of --all and says how long it took, in one line, also when it fails. Called as a
# plain command, never within && or ||, where bash would ignore a failure inside the stage.
stage() {  # name, command...
  local name=$1 start=$SECONDS
  shift
  trap "echo \"stage $name: failed after \$((SECONDS - $start)) s\" >&2" EXIT
  "$@"
  trap - EXIT
  echo "stage $name: $((SECONDS - start)) s"
}

case "${1:-}" in
  "") plain ;;
  --quick) plain -LE slow ;;
  --sanitize) sanitize ;;
  --fuzz) fuzz "${2:-60}" ;;
  --web) web "${2:-20}" ;;
  --windows) windows ;;
  --all)
    stage plain plain
    stage sanitize sanitize
    stage fuzz fuzz "${2:-60}"
    # The benchmark asserts nothing: in CI it shows that the page still plays through its phases
    # and prints rough figures; the figures kept in docs/performance.md are 20 s runs.
    stage web web 5
    stage windows windows
    echo "stages of test.sh --all: $SECONDS s"
    ;;
  *) echo "usage: $0 [--quick | --sanitize | --fuzz [seconds] | --web | --windows | --all]" >&2; exit 2 ;;
esac
