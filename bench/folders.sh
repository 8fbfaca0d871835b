#!/usr/bin/env bash
# What folders cost, each figure beside its peer, measured in this one run: every command runs
# pinned to one CPU (taskset), the rounds interleave all commands, and each time is the median
# of its rounds; memory is the peak resident set, also the median. With -b, a second kelmar
# binary (a build of an earlier commit, say) runs in the same rounds, so "before" and "after"
# come from one machine under one load.
#
#   bench/folders.sh [-b BASELINE_KELMAR] [-c CPU] [ROUNDS]   (default: last CPU, 11 rounds)
#
# Figures:
#   1. the prompt in a folder of 5,000 long names and 4 archives, against one readdir pass
#      that matches *.sit in any case (scan_sit) and against printf;
#   2. the prompt in a small folder below that crowded parent, against the scan of both;
#   3. a repair among 20,000 long names, against the scan; the same among 20 names;
#   4. the peak memory of those repairs;
#   5. the listing at the prompt of 50,000 archives (8.3 names, long names): peak memory
#      against `ls -l`;
#   6. the listing time per entry, 1,000 against 50,000 long-named archives;
#   7. the system calls of a 300-byte repair three folders deep, LC_ALL=C, against cp;
#   8. a 1 MiB repair over an earlier fixed.sit, against write_rename (2000-byte writes to a
#      new file renamed over the old one); and what every repair costs whatever its size, a
#      300-byte one against write_rename of the same 300 bytes, and the start-up alone
#      (--version against true); and both against same_calls, which makes the system calls
#      of a repair (its signal actions, the folder read, the unnamed file linked and renamed).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/require.sh"
require cmake strace taskset cc

baseline=
cpu=$(($(nproc) - 1))
while getopts b:c: opt; do
  case $opt in
    b) baseline=$(realpath "$OPTARG") ;;
    c) cpu=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
rounds=${1:-11}

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF >/dev/null
cmake --build "$build" --target kelmar -j4 >/dev/null
kelmar="$build/kelmar"

# A name of digits alone is its own DOS name with no case twin, so the directory line needs no
# listing of the parent: the figures are those of the folders made here, not of $TMPDIR.
while :; do
  work="${TMPDIR:-/tmp}/$(((RANDOM << 15 | RANDOM) % 100000000))"
  mkdir "$work" 2>/dev/null && break
done
trap 'rm -rf "$work"' EXIT
for tool in measure scan_sit write_rename same_calls; do
  cc -O2 -o "$work/$tool" "$root/bench/$tool.c"
done
measure="$work/measure"

# fill DIR COUNT FORMAT: COUNT empty files named by the seq format.
fill() {
  mkdir -p "$1"
  (cd "$1" && seq -f "$3" 1 "$2" | tr '\n' '\0' | xargs -0 touch)
}
head -c 1000 /dev/urandom >"$work/small-archive"
head -c 300 /dev/urandom >"$work/tiny-archive"
head -c 1048576 /dev/urandom >"$work/mib-archive"

crowd="$work/crowd"
fill "$crowd" 5000 "Times New Roman %05g.ttf"
for archive in FONTS.SIT "Times New Roman.sit" "helvetica neue.SIT" tiny.sit; do
  cp "$work/small-archive" "$crowd/$archive"
done
mkdir "$crowd/fonts"
cp "$work/small-archive" "$crowd/fonts/A.SIT"
cp "$work/small-archive" "$crowd/fonts/Second Archive.sit"
fill "$work/r20k" 20000 "Times New Roman %05g.sit"
fill "$work/r20" 20 "Times New Roman %05g.sit"
fill "$work/r100k" 100000 "Times New Roman %06g.sit"
cp "$work/small-archive" "$work/r100k/FONTS.SIT"
cp "$work/small-archive" "$work/r20k/FONTS.SIT"
cp "$work/small-archive" "$work/r20/FONTS.SIT"
fill "$work/l50k-short" 50000 "F%05g.SIT"
fill "$work/l50k-long" 50000 "Times New Roman %05g.sit"
fill "$work/l1k-long" 1000 "Times New Roman %05g.sit"
mkdir "$work/tiny"
cp "$work/tiny-archive" "$work/tiny/FONTS.SIT"
echo earlier >"$work/tiny/fixed.sit"
echo earlier >"$work/tiny/copy.sit"
mkdir "$work/mib"
cp "$work/mib-archive" "$work/mib/FONTS.SIT"
echo earlier >"$work/mib/fixed.sit"
echo earlier >"$work/mib/copy.sit"

# The commands, by key: "DIR|SESSION|COMMAND...". A kelmar command runs for each binary.
declare -A command
kelmars=(after)
declare -A binary=([after]="$kelmar")
if [ -n "$baseline" ]; then
  kelmars+=(before)
  binary[before]=$baseline
fi
keys=()
add() { keys+=("$1"); command[$1]=$2; }
for k in "${kelmars[@]}"; do
  b=${binary[$k]}
  add "prompt5k.$k" "$crowd|-s|$b"
  add "child.$k" "$crowd/fonts|-s|$b"
  add "repair20k.$k" "$work/r20k|-s|$b FONTS"
  add "repair20.$k" "$work/r20|-s|$b FONTS"
  add "repair100k.$k" "$work/r100k|-s|$b FONTS"
  add "tiny.$k" "$work/tiny|-s|$b FONTS"
  add "version.$k" "$work/tiny|-s|$b --version"
  add "list50k-short.$k" "$work/l50k-short|-s|$b"
  add "list50k-long.$k" "$work/l50k-long|-s|$b"
  add "list1k.$k" "$work/l1k-long|-s|$b"
  add "mib.$k" "$work/mib|-s|$b FONTS"
done
add scan5k "$crowd||$work/scan_sit ."
add printf "$crowd||/usr/bin/printf x\n"
add scanboth "$crowd/fonts||$work/scan_sit .. ."
add scan20k "$work/r20k||$work/scan_sit ."
add ls50k-short "$work/l50k-short||ls -l"
add ls50k-long "$work/l50k-long||ls -l"
add write_rename "$work/mib||$work/write_rename FONTS.SIT copy.sit"
add write_rename_tiny "$work/tiny||$work/write_rename FONTS.SIT copy.sit"
add same_calls "$work/mib||$work/same_calls FONTS.SIT copy.sit"
add same_calls_tiny "$work/tiny||$work/same_calls FONTS.SIT copy.sit"
add true "$work/tiny||true"

mkdir "$work/results"
run() {
  local dir session cmd
  IFS='|' read -r dir session cmd <<<"${command[$1]}"
  # shellcheck disable=SC2086
  taskset -c "$cpu" "$measure" -d "$dir" $session $cmd >>"$work/results/$1"
}
for key in "${keys[@]}"; do run "$key" >/dev/null; done  # warm-up
rm -f "$work/results/"*
for ((round = 0; round < rounds; round++)); do
  for key in "${keys[@]}"; do run "$key"; done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ns() { cut -d' ' -f1 "$work/results/$1" | median; }
kib() { cut -d' ' -f2 "$work/results/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
ms() { awk -v t="$1" 'BEGIN { printf "%.2f ms", t / 1e6 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
us_each() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.2f us", t / n / 1e3 }'; }

echo "pinned to CPU $cpu, medians of $rounds interleaved rounds"
for k in "${kelmars[@]}"; do
  echo "== kelmar $k (${binary[$k]})"
  echo "1. prompt, 5,000 long names + 4 archives: $(ms "$(ns "prompt5k.$k")") =" \
    "$(ratio "$(ns "prompt5k.$k")" "$(ns scan5k)") the scan ($(ms "$(ns scan5k)")), " \
    "$(ratio "$(ns "prompt5k.$k")" "$(ns printf)") printf ($(ms "$(ns printf)"))   [goal <= 1.3x the scan]"
  echo "2. prompt, small folder below it: $(ms "$(ns "child.$k")") =" \
    "$(ratio "$(ns "child.$k")" "$(ns scanboth)") the scan of both ($(ms "$(ns scanboth)"))   [goal <= 1.3x]"
  echo "3. repair among 20,000 long names: $(ms "$(ns "repair20k.$k")") =" \
    "$(ratio "$(ns "repair20k.$k")" "$(ns scan20k)") the scan ($(ms "$(ns scan20k)"));" \
    "among 20 names $(ms "$(ns "repair20.$k")")   [goal <= 1.2x the scan]"
  echo "4. peak memory of that repair: $(mib "$(kib "repair20k.$k")"); among 20 names" \
    "$(mib "$(kib "repair20.$k")"), among 100,000 $(mib "$(kib "repair100k.$k")")   [goal <= 2.5 MiB]"
  echo "5. listing of 50,000 archives, peak memory: 8.3 names $(mib "$(kib "list50k-short.$k")")" \
    "(ls -l $(mib "$(kib ls50k-short)")), long names $(mib "$(kib "list50k-long.$k")")" \
    "(ls -l $(mib "$(kib ls50k-long)"))   [goal <= ls -l]"
  echo "6. listing time per entry: 1,000 archives $(us_each "$(ns "list1k.$k")" 1000)," \
    "50,000 $(us_each "$(ns "list50k-long.$k")" 50000): ratio" \
    "$(awk -v a="$(ns "list50k-long.$k")" -v b="$(ns "list1k.$k")" 'BEGIN { printf "%.2f", a / 50 / b }')   [goal <= 1.2]"
  echo "8. 1 MiB repair over an earlier fixed.sit: $(ms "$(ns "mib.$k")") =" \
    "$(ratio "$(ns "mib.$k")" "$(ns write_rename)") write_rename ($(ms "$(ns write_rename)"))   [goal <= 1.05x];" \
    "same_calls $(ms "$(ns same_calls)") ($(ratio "$(ns "mib.$k")" "$(ns same_calls)"));" \
    "a 300-byte repair $(ms "$(ns "tiny.$k")") against $(ms "$(ns write_rename_tiny)")" \
    "(same_calls $(ms "$(ns same_calls_tiny)"))," \
    "--version $(ms "$(ns "version.$k")") against true $(ms "$(ns true)")"
done

# 7. System calls: a count, not a time, so one run each.
deep="$work/one/two/three"
mkdir -p "$deep"
cp "$work/tiny-archive" "$deep/FONTS.SIT"
calls() { awk '$NF == "total" { print $4 }' "$1"; }
(cd "$deep" && LC_ALL=C strace -f -c -o "$work/cp.strace" cp FONTS.SIT copy.sit)
for k in "${kelmars[@]}"; do
  rm -f "$deep/fixed.sit"
  (cd "$deep" && LC_ALL=C setsid -w strace -f -c -o "$work/$k.strace" "${binary[$k]}" FONTS \
    </dev/null >/dev/null)
  echo "7. $k: system calls of a 300-byte repair three folders deep, LC_ALL=C:" \
    "$(calls "$work/$k.strace") = $(ratio "$(calls "$work/$k.strace")" "$(calls "$work/cp.strace")")" \
    "cp ($(calls "$work/cp.strace"))   [goal <= 1.3x]"
done
