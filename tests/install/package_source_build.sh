#!/usr/bin/env bash
# Builds the binary package from the source package, as a distribution would, with
# dpkg-buildpackage -us -uc -b on a copy of the source tree; the packages, the log and the
# copy go to OUT_DIR. Skipped (exit 77) where dpkg-buildpackage, debhelper or another build
# dependency of debian/control is missing.
# Usage: package_source_build.sh SOURCE_DIR OUT_DIR
set -uo pipefail
source_dir=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
skip() {  # the tests of the package read why there is none
  echo "$1" >"$out/skipped"
  echo "SKIP: $1"
  exit 77
}
for tool in dpkg-buildpackage dh; do
  command -v "$tool" >/dev/null ||
    skip "$tool is missing (apt-get install --no-install-recommends dpkg-dev debhelper)"
done
unmet=$(cd "$source_dir" && dpkg-checkbuilddeps 2>&1) || skip "$unmet"
mkdir "$out/kelmar"
# The tree as a source package holds it: no build folders, no git.
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude='./obj-*' \
  --exclude=./debian/kelmar --exclude=./debian/.debhelper -cf - . | tar -C "$out/kelmar" -xf - ||
  { echo "FAIL: copying the sources" >&2; exit 1; }
(cd "$out/kelmar" && dpkg-buildpackage -us -uc -b -j4) </dev/null >"$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log" >&2; echo "FAIL: dpkg-buildpackage -us -uc -b (log: $out/build.log)" >&2; exit 1; }
ls "$out"/kelmar_*.deb
