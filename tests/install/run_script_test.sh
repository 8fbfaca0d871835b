#!/usr/bin/env bash
# scripts/run on a small tree of its own shape: it builds on first use and says so in one line,
# runs the binary with the arguments given, builds again after any change to what goes into
# the binary (a file edited, added or removed, the CMake files, a binary gone) and never runs a
# stale binary, not even after a failed build; with nothing changed it only runs it.
# Usage: run_script_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

tree=$tmp/tree
mkdir -p "$tree/scripts" "$tree/src" "$tree/cmake"
cp "$source_dir/scripts/run" "$source_dir/scripts/apt-get-missing" "$tree/scripts/"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(kelmar CXX)
include(cmake/flags.cmake OPTIONAL)
file(GLOB sources CONFIGURE_DEPENDS src/*.cc)
add_executable(kelmar ${sources})
CMAKE
# The program prints its word, its arguments in brackets and a suffix when one is defined; a
# second source may print a word of its own first.
cat >"$tree/src/main.cc" <<'CC'
#include <cstdio>
#include "word.h"
int main(int argc, char** argv) {
  std::printf("%s", WORD);
  for (int i = 1; i < argc; ++i) std::printf(" [%s]", argv[i]);
#ifdef SUFFIX
  std::printf("%s", SUFFIX);
#endif
  std::printf("\n");
}
CC
word() { printf '#ifndef WORD\n#define WORD "%s"\n#endif\n' "$1" >"$tree/src/word.h"; }
word one

# run_case NAME EXPECTED_STDOUT BUILDS(yes|no) [ARGS...]: scripts/run from the tree's parent.
run_case() {
  local name=$1 expected=$2 builds=$3 out err
  shift 3
  out=$(cd "$tmp" && tree/scripts/run "$@" 2>"$tmp/err" </dev/null)
  err=$(cat "$tmp/err")
  [ "$out" = "$expected" ] || fail "$name: the program printed \"$out\", not \"$expected\""
  if [ "$builds" = yes ]; then
    [ "$err" = "building kelmar in build/release ..." ] || fail "$name: no one build line: $err"
  else
    [ -z "$err" ] || fail "$name: with nothing changed it said: $err"
  fi
}
extra='#include <cstdio>
static const int said = std::printf("extra ");'

run_case "first run" "one [a b] [c]" yes "a b" c
run_case "nothing changed" "one" no
run_case "nothing changed, again" "one [x]" no x
word two
run_case "a header edited" "two" yes
printf '%s\n' "$extra" >"$tree/src/extra.cc"
run_case "a source added" "extra two" yes
rm "$tree/src/extra.cc"
run_case "a source removed" "two" yes
rm "$tree/build/release/kelmar"
run_case "the binary gone" "two" yes
echo 'add_compile_definitions(SUFFIX="!")' >"$tree/cmake/flags.cmake"
run_case "a file of cmake/ added" "two!" yes
echo 'target_compile_definitions(kelmar PRIVATE WORD="three")' >>"$tree/CMakeLists.txt"
run_case "CMakeLists.txt edited" "three!" yes
touch "$tree/scripts/run"
run_case "scripts/run edited (its build options)" "three!" yes
run_case "nothing changed after the edits" "three!" no

# A failed build: the step's line, the end of the log and its name, exit 2, and the old binary
# is not run, then or on the next run.
echo 'syntax error' >"$tree/src/broken.cc"
for attempt in first second; do
  out=$(cd "$tmp" && tree/scripts/run 2>"$tmp/err" </dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "$attempt run after a broken edit exited $status, not 2"
  [ -z "$out" ] || fail "$attempt run after a broken edit ran the old binary: $out"
  grep -qF "the build failed; its whole log: $tree/build/release/build.log" "$tmp/err" ||
    fail "$attempt failed build does not name its log: $(cat "$tmp/err")"
done
rm "$tree/src/broken.cc"
run_case "mended" "three!" yes

finish "scripts/run: one line per build, rebuilds on every change, never a stale binary"
