#!/usr/bin/env bash
# Builds the binary package from the source package, as a distribution would, with
# dpkg-buildpackage -us -uc -b on a copy of the source tree; the packages, the log and the
# copy go to OUT_DIR. Skipped (exit 77) where dpkg-buildpackage or debhelper is missing.
# Usage: package_source_build.sh SOURCE_DIR OUT_DIR
set -uo pipefail
source_dir=$1
out=$2
for tool in dpkg-buildpackage dh; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (apt-get install --no-install-recommends dpkg-dev debhelper)"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out/kelmar"
# The tree as a source package holds it: no build folders, no git.
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude='./obj-*' \
  --exclude=./debian/kelmar --exclude=./debian/.debhelper -cf - . | tar -C "$out/kelmar" -xf - ||
  { echo "FAIL: copying the sources" >&2; exit 1; }
(cd "$out/kelmar" && dpkg-buildpackage -us -uc -b -j4) </dev/null >"$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log" >&2; echo "FAIL: dpkg-buildpackage -us -uc -b (log: $out/build.log)" >&2; exit 1; }
ls "$out"/kelmar_*.deb
