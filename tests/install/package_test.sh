#!/usr/bin/env bash
# The Debian package that CPack makes from the build: its files laid out as policy asks, its
# control fields, a hardened program, and a kelmar and manual page that work once unpacked.
# Skipped (exit 77) where dpkg-deb is missing.
# Usage: package_test.sh PACKAGE_DIR SOURCE_DIR VERSION MAINTAINER
set -uo pipefail
package_dir=$1
source_dir=$2
version=$3
maintainer=$4
if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is missing, so no Debian package can be made or read here"
  exit 77
fi
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
. "$(dirname "${BASH_SOURCE[0]}")/title_rows.sh"
. "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

deb=$(ls "$package_dir"/kelmar_*.deb) || { echo "FAIL: no package in $package_dir" >&2; exit 1; }
[ "$(basename "$deb")" = "kelmar_${version}-1_$(dpkg --print-architecture).deb" ] ||
  fail "package file $(basename "$deb")"

doc=./usr/share/doc/kelmar
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/kelmar ./usr/share/man/man1/kelmar.1.gz $doc/README.md.gz $doc/copyright \
  $doc/changelog.gz $doc/changelog.Debian.gz; do
  grep -qxF "$path" <<<"$files" || fail "$path is not in the package"
done
for path in ./usr/share/man/man1/kelmar.1 $doc/README.md $doc/changelog $doc/changelog.Debian; do
  ! grep -qxF "$path" <<<"$files" || fail "$path is not gzipped"
done
# And whatever else cmake --install of the package's build installs.
check_package_holds_install "$package_dir" "$tmp" "$files"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelmar ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer), not $maintainer"
grep -q '\.SIT archive' <<<"$(field Description)" || fail "Description: $(field Description)"
grep -qE '(^|, )libc6 \(>= [0-9.]+\)' <<<"$(field Depends)" ||
  fail "Depends, from the shared libraries, lacks libc6: $(field Depends)"

# Unpacked, the program runs and the manual page is the one of the sources.
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x"
gzip -dc "$tmp/root/usr/share/man/man1/kelmar.1.gz" | cmp -s - "$source_dir/doc/kelmar.1" ||
  fail "kelmar.1.gz is not doc/kelmar.1"
unpacked=$tmp/root/usr/share/doc/kelmar
gzip -dc "$unpacked/changelog.gz" | cmp -s - "$source_dir/CHANGELOG.md" ||
  fail "changelog.gz is not CHANGELOG.md"
gzip -dc "$unpacked/README.md.gz" | cmp -s - "$source_dir/README.md" ||
  fail "README.md.gz is not README.md"
# The packaging's changelog: this version, this maintainer, on the day CHANGELOG.md gives.
entry=$(gzip -dc "$unpacked/changelog.Debian.gz")
grep -qxF "kelmar ($version-1) unstable; urgency=medium" <<<"$entry" ||
  fail "changelog.Debian.gz does not begin the entry of $version-1: $entry"
day=$(sed -n "s/^## $version - \([0-9-]*\)$/\1/p" "$source_dir/CHANGELOG.md")
grep -qxF " -- $maintainer  $(date -u -R -d "$day 00:00:00")" <<<"$entry" ||
  fail "changelog.Debian.gz is not signed by $maintainer on $day: $entry"
# Machine-readable copyright: the format line, the copyright and the whole licence of LICENSE.
copyright=$unpacked/copyright
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright does not name its format"
grep -qxF "Copyright: 2026 the KELMAR authors" "$copyright" || fail "copyright lacks the copyright line"
grep -qxF "License: Expat" "$copyright" || fail "copyright names no licence"
licence=$(sed -n '/^Permission/,$p' "$source_dir/LICENSE" | sed -e 's/^$/./' -e 's/^/ /')
[ "$(sed -n '/^ Permission/,$p' "$copyright")" = "$licence" ] ||
  fail "copyright does not carry LICENSE's text"

# Hardened as Debian builds, and it runs.
check_hardened "$tmp/root/usr/bin/kelmar"
check_title_runs "$tmp/root/usr/bin/kelmar" "$tmp"

finish "package: $(basename "$deb") holds a hardened kelmar, its manual page, copyright and changelogs"
