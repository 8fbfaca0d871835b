#!/usr/bin/env bash
# What DOS names cost in large folders. Each figure is a ratio of medians of
# wall times measured in this one run, or a count of system calls:
#   1. a repair of a 1,000-byte archive in a folder of 20,000 long names
#      against one in a folder of 20,000 8.3 names (at most 1.5);
#   2. a repair in a small folder below a folder of 20,000 entries against one
#      below a small folder (at most 2.0), for a child with an 8.3 name and for
#      one with a long name, whose alias would need the parent's birth order;
#   3. the system calls of a 300-byte repair three folders deep against `cp`
#      of the same file, by `strace -f -c` with LC_ALL=C (at most 1.3), from
#      the command line and typed at the prompt;
#   4. the interactive listing up to the prompt in folders of 1,000, 5,000 and
#      20,000 long names, which should grow linearly.
#
#   bench/names.sh [RUNS]      (default 11)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/require.sh"
require cmake strace
runs=${1:-11}

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF >/dev/null
cmake --build "$build" --target kelmar -j8 >/dev/null
kelmar="$build/kelmar"
# Without a controlling terminal nothing is drawn, and the caller's screen is
# left alone.
run_kelmar() { setsid -w "$kelmar" "$@" </dev/null >/dev/null || true; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmar-names.XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# fill DIR COUNT KIND: COUNT empty files, long names or 8.3 names.
fill() {
  mkdir -p "$1"
  case $3 in
    long) seq -f "$1/Times New Roman %05g.sit" 1 "$2" | tr '\n' '\0' | xargs -0 touch ;;
    short) seq -f "$1/F%05g.SIT" 1 "$2" | tr '\n' '\0' | xargs -0 touch ;;
  esac
}

# median_ns DIR ARGS...: the median wall time of `kelmar ARGS` run in DIR.
median_ns() {
  local dir=$1
  shift
  (cd "$dir" && run_kelmar "$@")  # warm-up
  local times=() start
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    (cd "$dir" && run_kelmar "$@")
    times+=($(($(now_ns) - start)))
  done
  printf '%s\n' "${times[@]}" | median
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
ms() { awk -v t="$1" 'BEGIN { printf "%.2f ms", t / 1e6 }'; }

head -c 1000 /dev/urandom >"$work/archive"

# 1. Long names against 8.3 names, 20,000 of each.
fill "$work/long" 20000 long
fill "$work/short" 20000 short
cp "$work/archive" "$work/long/FONTS.SIT"
cp "$work/archive" "$work/short/FONTS.SIT"
cp "$work/archive" "$work/long/Times New Roman 10000.sit"
long=$(median_ns "$work/long" FONTS)
short=$(median_ns "$work/short" FONTS)
[ -s "$work/long/fixed.sit" ] || { echo "no fixed.sit in the long folder" >&2; exit 1; }
by_long_name=$(median_ns "$work/long" "Times New Roman 10000")
[ -s "$work/long/fixed.sit" ] || { echo "no fixed.sit from the long name" >&2; exit 1; }
echo "1. repair in 20,000 long names $(ms "$long"), in 20,000 8.3 names $(ms "$short"):" \
  "ratio $(ratio "$long" "$short") (limit 1.5); by its long name $(ms "$by_long_name")"

# 2. A small folder below a folder of 20,000 entries against one below a small one, for a
# child with an 8.3 name and one with a long name.
fill "$work/big-parent" 20000 long
mkdir -p "$work/small-parent"
touch "$work/small-parent/a.sit" "$work/small-parent/b.sit"
for child in small "Times New Roman Child"; do
  mkdir -p "$work/big-parent/$child" "$work/small-parent/$child"
  cp "$work/archive" "$work/big-parent/$child/FONTS.SIT"
  cp "$work/archive" "$work/small-parent/$child/FONTS.SIT"
  below_big=$(median_ns "$work/big-parent/$child" FONTS)
  below_small=$(median_ns "$work/small-parent/$child" FONTS)
  echo "2. repair in \"$child\" below a folder of 20,000 entries $(ms "$below_big"), below a" \
    "small one $(ms "$below_small"): ratio $(ratio "$below_big" "$below_small") (limit 2.0)"
done

# 3. System calls of a 300-byte repair three folders deep, against cp.
deep="$work/one/two/three"
mkdir -p "$deep"
head -c 300 /dev/urandom >"$deep/FONTS.SIT"
calls() { awk '$NF == "total" { print $4 }' "$1"; }
(cd "$deep" && LC_ALL=C setsid -w strace -f -c -o "$work/kelmar.strace" "$kelmar" FONTS \
  </dev/null >/dev/null)
rm -f "$deep/fixed.sit"
(cd "$deep" && printf 'fonts\r' | LC_ALL=C setsid -w strace -f -c -o "$work/prompt.strace" \
  "$kelmar" >/dev/null)
(cd "$deep" && LC_ALL=C strace -f -c -o "$work/cp.strace" cp FONTS.SIT copy.sit)
kelmar_calls=$(calls "$work/kelmar.strace")
prompt_calls=$(calls "$work/prompt.strace")
cp_calls=$(calls "$work/cp.strace")
echo "3. system calls of a 300-byte repair three folders deep: kelmar $kelmar_calls, cp" \
  "$cp_calls: ratio $(ratio "$kelmar_calls" "$cp_calls") (limit 1.3); typed at the prompt" \
  "$prompt_calls: ratio $(ratio "$prompt_calls" "$cp_calls")"

# 4. The listing up to the prompt; the answer is the end of standard input.
line="4. listing up to the prompt:"
for count in 1000 5000 20000; do
  fill "$work/list$count" "$count" long
  t=$(median_ns "$work/list$count")
  line+=" $count entries $(ms "$t") ($(awk -v t="$t" -v n="$count" 'BEGIN { printf "%.1f", t / n / 1e3 }') us each);"
done
echo "$line"
