#!/usr/bin/env bash
# The Debian package that CPack makes from the build: its files, its control fields, and a
# kelmar and manual page that work once unpacked. Skipped (exit 77) where dpkg-deb is missing.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION CPACK
set -uo pipefail
build=$1
source_dir=$2
version=$3
cpack=$4
if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is missing, so no Debian package can be made or read here"
  exit 77
fi
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
. "$(dirname "${BASH_SOURCE[0]}")/title_rows.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$(ls "$tmp"/out/*.deb)
[ "$(basename "$deb")" = "kelmar_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package file $(basename "$deb")"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/kelmar ./usr/share/man/man1/kelmar.1.gz ./usr/share/doc/kelmar/README.md; do
  grep -qxF "$path" <<<"$files" || fail "$path is not in the package"
done
! grep -qxF ./usr/share/man/man1/kelmar.1 <<<"$files" || fail "the manual page is not gzipped"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelmar ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "KELMAR developers <kelmar@localhost>" ] || fail "Maintainer: $(field Maintainer)"
grep -q '\.SIT archive' <<<"$(field Description)" || fail "Description: $(field Description)"
grep -qE '(^|, )libc6 \(>= [0-9.]+\)' <<<"$(field Depends)" ||
  fail "Depends, from the shared libraries, lacks libc6: $(field Depends)"

# Unpacked, the program runs and the manual page is the one of the sources.
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x"
gzip -dc "$tmp/root/usr/share/man/man1/kelmar.1.gz" | cmp -s - "$source_dir/doc/kelmar.1" ||
  fail "kelmar.1.gz is not doc/kelmar.1"
mkdir "$tmp/work"
(cd "$tmp/work" && setsid -w "$tmp/root/usr/bin/kelmar" /H </dev/null >"$tmp/title.out")
status=$?
[ "$status" -eq 0 ] || fail "the packaged kelmar /H exited $status"
check_title_rows "$tmp/title.out" || fail "the packaged kelmar /H did not write the title rows"

finish "package: $(basename "$deb") holds ./usr/bin/kelmar and ./usr/share/man/man1/kelmar.1.gz"
