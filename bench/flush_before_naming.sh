#!/usr/bin/env bash
# What writing the output through to the disk before it is named (fdatasync) costs: repairs of
# a 1 MiB and a 256 MiB input, over an earlier fixed.sit and where none stands, each run in
# turn as built and with fdatasync made a no-op (a preloaded library), so both meet the same
# disk and page cache. Prints the median wall time of each and their difference.
#
#   bench/flush_before_naming.sh [RUNS]      (default 5; TMPDIR picks the disk)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/require.sh"
require cmake c++
runs=${1:-5}

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF >/dev/null
cmake --build "$build" --target kelmar -j4 >/dev/null
kelmar="$build/kelmar"

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmar-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'extern "C" int fdatasync(int) { return 0; }\n' >"$work/noflush.cc"
c++ -shared -fPIC -o "$work/noflush.so" "$work/noflush.cc"
cd "$work"
head -c $((256 * 1024 * 1024)) /dev/urandom >BIG.sit
head -c $((1024 * 1024)) /dev/urandom >SMALL.sit

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One run in ns: "$1" is flush or noflush, "$2" the input, "$3" earlier or none.
one_run() {
  if [ "$3" = earlier ]; then echo earlier >fixed.sit; else rm -f fixed.sit; fi
  local preload=
  [ "$1" = noflush ] && preload="$work/noflush.so"
  sync
  local start
  start=$(now_ns)
  LD_PRELOAD=$preload setsid -w "$kelmar" "$2" </dev/null >/dev/null
  echo $(($(now_ns) - start))
}

# Warm-up: both inputs in the page cache.
one_run noflush BIG none >/dev/null
one_run noflush SMALL none >/dev/null
for input in SMALL BIG; do
  for place in earlier none; do
    flush=() noflush=()
    for ((i = 0; i < runs; i++)); do
      flush+=($(one_run flush "$input" "$place"))
      noflush+=($(one_run noflush "$input" "$place"))
    done
    expected=$(($(stat -c %s "$input.sit") - 112))
    [ "$(stat -c %s fixed.sit)" -eq "$expected" ] || { echo "fixed.sit has the wrong size" >&2; exit 1; }
    f=$(printf '%s\n' "${flush[@]}" | median)
    n=$(printf '%s\n' "${noflush[@]}" | median)
    size=$([ "$input" = BIG ] && echo "256 MiB" || echo "1 MiB")
    awk -v s="$size" -v p="$place" -v f="$f" -v n="$n" -v r="$runs" 'BEGIN {
      printf "%s, %s fixed.sit, %d runs each: with fdatasync %.1f ms, without %.1f ms, cost %+.1f ms\n",
             s, (p == "earlier" ? "over an earlier" : "no"), r, f / 1e6, n / 1e6, (f - n) / 1e6 }'
  done
done
