#!/usr/bin/env bash
# Start-up against its floor: each of kelmar's short runs beside the plainest command that
# does the same output, timed by hyperfine in this one run (no shell between; in rounds, so
# that a change of the machine's load falls on all three alike: the median of each round's
# medians, and the median of the rounds' ratios), and
# the peak memory of each run by /usr/bin/time. Targets: the prompt within 1.15x `printf` of
# it, /H within 1.15x `cat` of a 3.5 KB file, --version within 1.2x `true`, the 1 MiB repair
# within 1.05x `dd bs=2000`, and at most 2 MiB peak memory. The same runs of a build with the
# shared C++ runtime (-DKELMAR_STATIC_RUNTIME=OFF) stand beside them, for what linking the
# runtime in buys.
#
#   bench/startup.sh [ROUNDS [RUNS]]      (default 15 rounds of 40 runs each)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/require.sh"
require cmake hyperfine /usr/bin/time
rounds=${1:-15}
runs=${2:-40}

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmar-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
build() {  # build DIR CMAKE-ARGS...
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" --target kelmar -j8 >/dev/null
}
build "$root/build/release"
build "$work/shared" -DKELMAR_STATIC_RUNTIME=OFF
static="$root/build/release/kelmar"
shared="$work/shared/kelmar"

cd "$work"
head -c $((1024 * 1024)) /dev/urandom >SMALL.sit
for name in FONTS SERIF SANS MONO; do head -c 1000 /dev/urandom >"$name.sit"; done
head -c 3584 /dev/urandom >title.txt

# Each pair: kelmar's run, then its peer. Without a controlling terminal (setsid) nothing is
# drawn; hyperfine -N gives no input, so the prompt run reads the end of its input at the
# prompt and ends on the failure screen (exit 1).
pairs=(
  "prompt|%k|printf .SIT\\ to\\ Convert:\\ |1.15"
  "/H to /dev/null|%k /H|cat title.txt|1.15"
  "--version|%k --version|true|1.20"
  "1 MiB repair|%k SMALL|dd if=SMALL.sit of=dd.out bs=2000 status=none|1.05"
)
median_of() {  # median_of CSV ROW: the median in ms of the ROW-th command
  awk -F, -v row="$2" 'NR == row + 1 { printf "%.3f", $4 * 1000 }' "$1"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "$rounds rounds of $runs runs each; times are medians, ratios the median of the rounds' ratios"
printf '%-16s %10s %10s %10s %8s %8s  %s\n' run static shared peer static shared target
for pair in "${pairs[@]}"; do
  IFS='|' read -r name command peer target <<<"$pair"
  : >"$work/rounds"
  for ((round = 0; round < rounds; round++)); do
    setsid -w hyperfine -N -i --style none --warmup 5 --runs "$runs" --export-csv "$work/t.csv" \
      "${command//%k/$static}" "${command//%k/$shared}" "$peer" </dev/null >/dev/null 2>&1 ||
      { echo "hyperfine failed on: $name" >&2; exit 1; }
    echo "$(median_of "$work/t.csv" 1) $(median_of "$work/t.csv" 2) $(median_of "$work/t.csv" 3)" \
      >>"$work/rounds"
  done
  column() { awk -v c="$1" '{ print $c }' "$work/rounds" | median; }
  ratio() { awk -v c="$1" '{ print $c / $3 }' "$work/rounds" | median; }
  awk -v n="$name" -v s="$(column 1)" -v d="$(column 2)" -v p="$(column 3)" -v rs="$(ratio 1)" \
    -v rd="$(ratio 2)" -v t="$target" 'BEGIN {
    printf "%-16s %8.3fms %8.3fms %8.3fms %7.2fx %7.2fx  %.2fx %s\n", n, s, d, p, rs, rd, t,
      (rs <= t ? "met" : "MISSED") }'
done

peak() {  # peak COMMAND...: the peak resident memory in KiB
  setsid -w /usr/bin/time -f %M "$@" </dev/null 2>&1 >/dev/null | tail -n 1
}
echo
printf '%-16s %10s %10s %10s  %s\n' "peak memory" static shared peer target
for pair in "${pairs[@]}"; do
  IFS='|' read -r name command peer _ <<<"$pair"
  # shellcheck disable=SC2086  # the commands are words, none quoted
  s=$(peak ${command//%k/$static}) d=$(peak ${command//%k/$shared}) p=$(peak ${peer//\\/})
  awk -v n="$name" -v s="$s" -v d="$d" -v p="$p" 'BEGIN {
    printf "%-16s %6.2f MiB %6.2f MiB %6.2f MiB  2 MiB %s\n", n, s / 1024, d / 1024, p / 1024,
      (s <= 2048 ? "met" : "MISSED") }'
done
echo
printf 'binary size: static runtime %s bytes, shared runtime %s bytes (unstripped); stripped %s and %s\n' \
  "$(stat -c %s "$static")" "$(stat -c %s "$shared")" \
  "$(strip -o "$work/s" "$static" && stat -c %s "$work/s")" \
  "$(strip -o "$work/d" "$shared" && stat -c %s "$work/d")"
