#!/usr/bin/env bash
# Debian's checker on the package that CPack makes from the build, pedantic and informational
# tags included: it must report nothing at all. Skipped (exit 77) where lintian or dpkg-deb is
# missing, or the package's build was skipped.
# Usage: lintian_test.sh PACKAGE_DIR
set -uo pipefail
package_dir=$1
for tool in lintian dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (apt-get install --no-install-recommends lintian)"
    exit 77
  fi
done
if [ -f "$package_dir/skipped" ]; then  # its build was skipped, and says why
  echo "SKIP: no package in $package_dir: $(cat "$package_dir/skipped")"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

deb=$(ls "$package_dir"/kelmar_*.deb) || { echo "FAIL: no package in $package_dir" >&2; exit 1; }
# As root lintian says that it should not run as root, on standard error; that is no finding.
report=$(lintian --display-info --pedantic --display-experimental --tag-display-limit 0 "$deb" 2>"$tmp/lintian.err")
status=$?
if [ "$status" -ne 0 ] || [ -n "$report" ] || grep -v 'running with root privileges' "$tmp/lintian.err" | grep -q .; then
  echo "$report"
  cat "$tmp/lintian.err" >&2
  echo "FAIL: lintian exited $status and reported the above on $(basename "$deb")" >&2
  exit 1
fi
echo "lintian: nothing to report on $(basename "$deb")"
