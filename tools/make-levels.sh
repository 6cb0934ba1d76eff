#!/usr/bin/env bash
# Rebuilds every level from its text source: res/lvl/N.lvl, its solution res/lvl/N.solution and
# its picture docs/levels/N.png, then prints the table for docs/levels.md. It refuses a set of
# levels in which two share more than half of their walls, before anything is rewritten.
# Usage: tools/make-levels.sh [BUILD_DIR]
#   BUILD_DIR: a configured build tree to build the level tool in; without it, build/levels,
#   which is configured here the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  build=$1
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "make-levels.sh: $build is not a configured build tree. Configure one first:" >&2
    echo "  cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release" >&2
    echo "or run tools/make-levels.sh without an argument to use build/levels." >&2
    exit 2
  fi
else
  build=build/levels
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "make-levels.sh: configuring $build for the level tool" >&2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKERRILAN_TESTS=OFF \
      -DSKERRILAN_BENCHMARKS=OFF >/dev/null
  fi
fi
cmake --build "$build" --target skerrilan-level >/dev/null
tool=$build/tools/skerrilan-level
sources=$(ls res/lvl/*.txt | sort -t/ -k3 -n)
# Two levels on much the same walls play alike, whatever their lines do.
if ! overlap=$("$tool" overlap $sources); then
  echo "$overlap" >&2
  echo "make-levels.sh: levels may share at most half of their obstacle cells; nothing rebuilt" >&2
  exit 1
fi
mkdir -p docs/levels
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "| Level | Name | Lines | Factors | Obstacles | Par | Fair par | Difficulty |"
echo "|---|---|---|---|---|---|---|---|"
for src in $sources; do
  n=$(basename "$src" .txt)
  # Names are given in docs/levels.md; a new level has none until one is written there.
  name=$(awk -F' *[|] *' -v n="$n" '$2 == n {print $3; exit}' docs/levels.md)
  "$tool" compile "$src" -o "res/lvl/$n.lvl"
  exact=$("$tool" solve "res/lvl/$n.lvl" --grid 20 -o "$work/exact")
  par=$(sed -n 's/.*: par \([0-9]*\) .*/\1/p' <<<"$exact")
  # The fair solution never slips through a wall between the game's samples, so it shows the
  # level as it is meant to be played; it is shipped whenever there is one.
  if fair=$("$tool" solve "res/lvl/$n.lvl" --grid 20 --fair -o "$work/fair" 2>/dev/null); then
    fair_par=$(sed -n 's/.*: par \([0-9]*\) .*/\1/p' <<<"$fair")
    cp "$work/fair" "res/lvl/$n.solution"
    rated=$fair
  else
    fair_par=none
    cp "$work/exact" "res/lvl/$n.solution"
    rated=$exact
  fi
  # The difficulty of the moves the shipped solution keeps to.
  difficulty=$(sed -n 's/.*: difficulty \([0-9.]*\) .*/\1/p' <<<"$rated")
  "$tool" render "res/lvl/$n.lvl" --solution "res/lvl/$n.solution" -o "docs/levels/$n.png"
  lines=$(grep -c '^start' "$src" || true)
  obstacles=$(grep -c '^obstacle' "$src" || true)
  factors=$(awk '/^start/ {printf "%s(%s, %s)", sep, $4, $5; sep=" "}' "$src")
  echo "| $n | $name | $lines | $factors | $obstacles | $par | $fair_par | ${difficulty:-unknown} |"
done
