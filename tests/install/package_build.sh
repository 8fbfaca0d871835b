#!/usr/bin/env bash
# Makes the package for the package and lintian tests with scripts/package, into PACKAGE_DIR.
# Skipped (exit 77) where dpkg-deb is missing.
# Usage: package_build.sh SOURCE_DIR PACKAGE_DIR MAINTAINER
set -uo pipefail
source_dir=$1
package_dir=$2
maintainer=$3
if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is missing, so no Debian package can be made here"
  exit 77
fi
"$source_dir/scripts/package" "$package_dir" -DKELMAR_MAINTAINER="$maintainer" ||
  { echo "FAIL: scripts/package" >&2; exit 1; }
