#!/usr/bin/env bash
# cmake --install into a temporary prefix: the program, its manual page and the README land
# where a Linux user looks for them, and the installed kelmar runs on its own.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source_dir=$2
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
. "$(dirname "${BASH_SOURCE[0]}")/title_rows.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

[ -x "$prefix/bin/kelmar" ] || fail "no $prefix/bin/kelmar"
cmp -s "$prefix/share/man/man1/kelmar.1" "$source_dir/doc/kelmar.1" ||
  fail "share/man/man1/kelmar.1 is not doc/kelmar.1"
cmp -s "$prefix/share/doc/kelmar/README.md" "$source_dir/README.md" ||
  fail "share/doc/kelmar/README.md is not README.md"
cmp -s "$prefix/share/doc/kelmar/changelog" "$source_dir/CHANGELOG.md" ||
  fail "share/doc/kelmar/changelog is not CHANGELOG.md"
grep -qxF "Copyright: 2026 the KELMAR authors" "$prefix/share/doc/kelmar/copyright" ||
  fail "share/doc/kelmar/copyright lacks the copyright line"
if command -v man >/dev/null; then
  found=$(MANPATH="$prefix/share/man" man -w kelmar 2>&1)
  [ "$found" = "$prefix/share/man/man1/kelmar.1" ] || fail "man -w kelmar gives: $found"
fi

# The installed program, away from the build tree, with no terminal and standard output
# redirected: the title rows in code page 437, exit 0, and no file made.
mkdir "$tmp/work"
(cd "$tmp/work" && setsid -w "$prefix/bin/kelmar" /H </dev/null >"$tmp/title.out" 2>"$tmp/title.err")
status=$?
[ "$status" -eq 0 ] || fail "kelmar /H exited $status: $(cat "$tmp/title.err")"
check_title_rows "$tmp/title.out" || fail "kelmar /H did not write the title rows"
[ -z "$(ls -A "$tmp/work")" ] || fail "kelmar /H left files: $(ls -A "$tmp/work")"

finish "install: bin/kelmar, share/man/man1/kelmar.1, README.md, changelog and copyright; kelmar /H runs"
