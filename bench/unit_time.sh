#!/usr/bin/env bash
# How long the unit tests take: `ctest -L unit` of this tree against that of an earlier commit,
# both built as scripts/test builds them (Debug, AddressSanitizer and UndefinedBehaviorSanitizer),
# run in turn, serially and with -j JOBS. Prints the medians of the wall times, and the time the
# unit tests take in one process (gtest's total, so without the start of a process per test).
#
#   bench/unit_time.sh [RUNS] [BASE] [JOBS]      (defaults 5, main, 8)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
base=${2:-main}
jobs=${3:-8}

work="$root/build/bench-unit"
rm -rf "$work/base-src"
mkdir -p "$work/base-src"
git -C "$root" archive "$base" | tar -x -C "$work/base-src"

build() {  # SOURCE BUILD
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Debug -DKELMAR_SANITIZE=ON >/dev/null
  cmake --build "$2" -j"$jobs" >/dev/null
}
build "$work/base-src" "$work/base"
build "$root" "$work/head"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Wall milliseconds of `ctest -L unit` in BUILD with ARGS; a failing run stops the bench.
ctest_ms() {
  local dir=$1
  shift
  local start
  start=$(now_ns)
  (cd "$dir" && ctest -L unit "$@" >/dev/null)
  echo $((($(now_ns) - start) / 1000000))
}

declare -A times
for ((i = 0; i < runs; i++)); do
  for which in base head; do
    times[$which-serial]+="$(ctest_ms "$work/$which") "
    times[$which-parallel]+="$(ctest_ms "$work/$which" -j"$jobs") "
  done
done

in_one_process() {  # BUILD: gtest's own total, in ms
  (cd "$1" && ./kelmar_tests 2>/dev/null | sed -n 's/.*tests\? from .* ran\. (\([0-9]*\) ms total).*/\1/p')
}

echo "ctest -L unit, median of $runs runs (ms)   $base    this tree"
for mode in serial parallel; do
  b=$(tr ' ' '\n' <<<"${times[base-$mode]}" | grep . | median)
  h=$(tr ' ' '\n' <<<"${times[head-$mode]}" | grep . | median)
  label=$mode
  [ "$mode" = parallel ] && label="-j$jobs"
  printf '  %-38s %8s %12s\n' "$label" "$b" "$h"
done
printf '  %-38s %8s %12s\n' "kelmar_tests in one process" "$(in_one_process "$work/base")" \
  "$(in_one_process "$work/head")"
printf '  %-38s %8s %12s\n' "tests" "$(cd "$work/base" && ctest -N -L unit | sed -n 's/Total Tests: //p')" \
  "$(cd "$work/head" && ctest -N -L unit | sed -n 's/Total Tests: //p')"
