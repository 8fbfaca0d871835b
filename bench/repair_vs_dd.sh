#!/usr/bin/env bash
# The repair moves its body in 2000-byte requests, so its limit is a plain
# copy with the same request size. This repairs a 256 MiB input and copies it
# with `dd bs=2000`, in turn, several times, and prints the ratio of the
# medians of their wall times and of their cpu times (user + system); then the repair's peak memory for a 1 MiB and
# a 256 MiB input.
#
#   bench/repair_vs_dd.sh [RUNS]      (default 7)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/require.sh"
require cmake /usr/bin/time
runs=${1:-7}

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF >/dev/null
cmake --build "$build" --target kelmar -j"$(nproc)" >/dev/null
kelmar="$build/kelmar"
# Without a controlling terminal nothing is drawn, and the caller's screen is
# left alone.
run_kelmar() { setsid -w "$kelmar" "$@" </dev/null >/dev/null; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmar-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((256 * 1024 * 1024)) /dev/urandom >BIG.sit
head -c $((1024 * 1024)) /dev/urandom >SMALL.sit

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One warm-up of each, so that both read from the page cache.
run_kelmar BIG
dd if=BIG.sit of=dd.out bs=2000 status=none

repair_times=()
dd_times=()
repair_cpu=()
dd_cpu=()
# Runs "$@" under /usr/bin/time and prints its cpu time (user + system) in ms.
cpu_ms() {
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" </dev/null >/dev/null
  awk '{ print ($1 + $2) * 1000 }' "$work/cpu"
}
for ((i = 0; i < runs; i++)); do
  start=$(now_ns)
  repair_cpu+=($(cpu_ms setsid -w "$kelmar" BIG))
  repair_times+=($(($(now_ns) - start)))
  start=$(now_ns)
  dd_cpu+=($(cpu_ms dd if=BIG.sit of=dd.out bs=2000 status=none))
  dd_times+=($(($(now_ns) - start)))
done

expected=$(($(stat -c %s BIG.sit) - 112))
[ "$(stat -c %s fixed.sit)" -eq "$expected" ] || { echo "fixed.sit has the wrong size" >&2; exit 1; }

repair_median=$(printf '%s\n' "${repair_times[@]}" | median)
dd_median=$(printf '%s\n' "${dd_times[@]}" | median)
awk -v r="$repair_median" -v d="$dd_median" -v n="$runs" 'BEGIN {
  printf "256 MiB, %d runs each: repair median %.3f s, dd bs=2000 median %.3f s, ratio %.3f\n",
         n, r / 1e9, d / 1e9, r / d }'
repair_cpu_median=$(printf '%s\n' "${repair_cpu[@]}" | median)
dd_cpu_median=$(printf '%s\n' "${dd_cpu[@]}" | median)
awk -v r="$repair_cpu_median" -v d="$dd_cpu_median" 'BEGIN {
  printf "cpu (user + system): repair median %.0f ms, dd bs=2000 median %.0f ms, ratio %.3f\n",
         r, d, (d > 0 ? r / d : 0) }'

peak_kib() { setsid -w /usr/bin/time -f %M "$kelmar" "$1" </dev/null 2>&1 >/dev/null | tail -n 1; }
small=$(peak_kib SMALL)
big=$(peak_kib BIG)
awk -v s="$small" -v b="$big" 'BEGIN {
  printf "peak memory: 1 MiB input %d KiB, 256 MiB input %d KiB, difference %.2f MiB\n",
         s, b, (b - s) / 1024 }'
