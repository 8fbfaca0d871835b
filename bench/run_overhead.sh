#!/usr/bin/env bash
# What scripts/run costs over the bare binary once the build is up to date: `scripts/run
# --version` beside `build/release/kelmar --version`, timed by hyperfine in one run, in rounds
# (the median of each round's medians, so that a change of the machine's load falls on both
# alike). Target: within 20 ms.
#
#   bench/run_overhead.sh [ROUNDS [RUNS]]      (default 5 rounds of 50 runs each)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/require.sh"
require hyperfine python3
rounds=${1:-5}
runs=${2:-50}
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmar-run-overhead.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Brings the build up to date first, so that every timed run takes the quick path.
"$root/scripts/run" --version >/dev/null
bare=$root/build/release/kelmar
for round in $(seq "$rounds"); do
  hyperfine -N --warmup 5 --runs "$runs" --export-json "$work/$round.json" \
    "$root/scripts/run --version" "$bare --version" >/dev/null
done
# The median of the rounds' medians, in ms, for each command, and the difference.
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
medians = [[], []]
for r in range(1, rounds + 1):
    results = json.load(open(f"{work}/{r}.json"))["results"]
    for i in range(2):
        medians[i].append(results[i]["median"] * 1000)
run, bare = (statistics.median(m) for m in medians)
print(f"scripts/run --version      {run:7.2f} ms (median of {rounds} round medians)")
print(f"build/release/kelmar       {bare:7.2f} ms")
print(f"overhead                   {run - bare:7.2f} ms (target: at most 20 ms)")
PY
