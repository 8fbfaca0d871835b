#!/usr/bin/env bash
# The RPM that CPack makes from the build: the description the source package keeps, the
# licence, home page, group and vendor, a %changelog from CHANGELOG.md, everything that
# cmake --install installs and none of the Debian package's own files, no folder that the
# system owns, and a kelmar that runs once unpacked. Skipped (exit 77) where rpm is missing.
# Usage: package_rpm_test.sh PACKAGE_DIR BUILD_DIR SOURCE_DIR VERSION MAINTAINER URL
set -uo pipefail
package_dir=$1
build=$2
source_dir=$3
version=$4
maintainer=$5
url=$6
for tool in rpm rpmbuild rpm2archive; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (apt-get install --no-install-recommends rpm)"
    exit 77
  fi
done
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
. "$(dirname "${BASH_SOURCE[0]}")/title_rows.sh"
. "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

package=$package_dir/kelmar-$version-1.$(uname -m).rpm
[ -f "$package" ] || { echo "FAIL: no $(basename "$package") in $package_dir: $(ls "$package_dir")" >&2; exit 1; }
query() { rpm -qp --qf "$1" "$package" 2>/dev/null; }

# The summary and description of debian/control, its continuation lines unindented, " ." empty.
control=$source_dir/debian/control
summary=$(sed -n 's/^Description: //p' "$control")
description=$(sed -n '/^Description: /,/^[^ ]/{/^ /p}' "$control" | sed -e 's/^ //' -e 's/^\.$//')
[ "$(query '%{SUMMARY}')" = "$summary" ] || fail "Summary: $(query '%{SUMMARY}'), not $summary"
[ "$(query '%{DESCRIPTION}')" = "$description" ] || fail "Description: $(query '%{DESCRIPTION}')"
# tag|value
while IFS='|' read -r tag value; do
  [ "$(query "%{$tag}")" = "$value" ] || fail "$tag: $(query "%{$tag}"), not $value"
done <<TAGS
NAME|kelmar
VERSION|$version
RELEASE|1
LICENSE|MIT
URL|$url
GROUP|Applications/Archiving
VENDOR|the KELMAR authors
PACKAGER|$maintainer
TAGS

# The %changelog: an entry for each release of CHANGELOG.md, on its day, each item of it.
changelog=$(rpm -qp --changelog "$package" 2>/dev/null)
day=$(sed -n "s/^## $version - \([0-9-]*\)$/\1/p" "$source_dir/CHANGELOG.md")
grep -qxF "* $(date -u -d "$day" '+%a %b %d %Y') $maintainer - $version-1" <<<"$changelog" ||
  fail "no %changelog entry for $version-1 on $day: $changelog"
releases=$(grep -c '^## [0-9]' "$source_dir/CHANGELOG.md")
[ "$(grep -c '^\* ' <<<"$changelog")" -eq "$releases" ] || fail "not $releases entries: $changelog"
while IFS= read -r item; do
  grep -qxF -- "$item" <<<"$changelog" || fail "the %changelog lacks \"$item\""
done < <(sed -n "/^## $version /,/^## /{/^- /p}" "$source_dir/CHANGELOG.md")

# Its files: all cmake --install installs, nothing of Debian's, no folder of the system's.
files=$(rpm -qlp "$package" 2>/dev/null | sed 's|^|.|')
check_package_holds_install "$build" "$tmp" "$files"
for debian_only in changelog.Debian lintian; do
  ! grep -q "$debian_only" <<<"$files" || fail "the RPM holds Debian's $debian_only: $files"
done
for folder in /usr /usr/bin /usr/share /usr/share/doc /usr/share/man /usr/share/man/man1; do
  ! grep -qxF ".$folder" <<<"$files" || fail "the RPM claims the system's folder $folder"
done
grep -qxF ./usr/share/doc/kelmar <<<"$files" || fail "the RPM does not own its doc folder"
grep -qE '^libc\.so\.6' <<<"$(rpm -qp --requires "$package" 2>/dev/null)" ||
  fail "the RPM requires no libc: $(rpm -qp --requires "$package" 2>/dev/null)"

mkdir "$tmp/root"
rpm2archive - <"$package" | tar -C "$tmp/root" -xz || fail "rpm2archive | tar"
gzip -dc "$tmp/root/usr/share/man/man1/kelmar.1.gz" | cmp -s - "$source_dir/doc/kelmar.1" ||
  fail "kelmar.1.gz is not doc/kelmar.1"
check_hardened "$tmp/root/usr/bin/kelmar"
check_title_runs "$tmp/root/usr/bin/kelmar" "$tmp"

finish "rpm: $(basename "$package") says what it is and holds what cmake --install installs"
