#!/usr/bin/env bash
# Makes the packages for the package tests with scripts/package, into PACKAGE_DIR: the Debian
# package, and the RPM too where rpmbuild is found. Skipped (exit 77) where dpkg-deb is missing.
# Usage: package_build.sh SOURCE_DIR PACKAGE_DIR MAINTAINER
set -uo pipefail
source_dir=$1
package_dir=$2
maintainer=$3
if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is missing, so no Debian package can be made here"
  exit 77
fi
rpm=()
command -v rpmbuild >/dev/null && rpm=(--rpm)
"$source_dir/scripts/package" "${rpm[@]}" "$package_dir" -DKELMAR_MAINTAINER="$maintainer" ||
  { echo "FAIL: scripts/package ${rpm[*]}" >&2; exit 1; }
