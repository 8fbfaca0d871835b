#!/usr/bin/env bash
# The system calls of a small repair (a 10 kB input, fixed.sit from an earlier
# run in place), counted with strace -f -c, next to those of `cp` copying the
# same file, with the ratio; and per call, what the repair makes against a
# baseline build (another kelmar binary, say one built from an older commit).
#
#   bench/syscalls_vs_cp.sh [BASELINE_KELMAR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
baseline=${1:-}
command -v strace >/dev/null || { echo "needs strace" >&2; exit 1; }

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF >/dev/null
cmake --build "$build" --target kelmar -j8 >/dev/null
kelmar="$build/kelmar"

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmar-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 10000 /dev/urandom >FONTS.sit

# Calls of one run of "$@", one name per line.
calls() {
  local trace
  trace=$(mktemp "$work/trace.XXXXXX")
  echo earlier >fixed.sit
  setsid -w strace -f -qq -o "$trace" "$@" </dev/null >/dev/null
  sed -E 's/^[0-9]+ +//; s/\(.*//' "$trace" | grep -E '^[a-z_0-9]+$'
}
total() { calls "$@" | wc -l; }

repair=$(total "$kelmar" FONTS)
copy=$(total cp FONTS.sit copy.sit)
echo "system calls: repair $repair, cp $copy"
awk -v r="$repair" -v c="$copy" 'BEGIN { printf "repair / cp: %.2f\n", r / c }'
if [ -n "$baseline" ]; then
  before=$(total "$baseline" FONTS)
  echo "baseline repair: $before ($((repair - before)) added)"
  echo "per call, baseline -> now (only those that differ):"
  calls "$baseline" FONTS | sort | uniq -c | awk '{ print $2, $1 }' | sort >"$work/before"
  calls "$kelmar" FONTS | sort | uniq -c | awk '{ print $2, $1 }' | sort >"$work/now"
  join -a1 -a2 -e0 -o 0,1.2,2.2 "$work/before" "$work/now" |
    awk '$2 != $3 { printf "  %-12s %3d -> %3d\n", $1, $2, $3 }'
fi
