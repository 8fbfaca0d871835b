#!/usr/bin/env bash
# The binary package that dpkg-buildpackage makes from the source package: everything that
# cmake --install installs, built with the distribution's flags and the shared C++ runtime,
# the tests left out, the description of CPack's package, and the packaging's own changelog
# and copyright. Skipped (exit 77) where its build was.
# Usage: package_source_test.sh SOURCE_BUILD_DIR BUILD_DIR SOURCE_DIR VERSION CPACK_PACKAGE_DIR
set -uo pipefail
out=$1
build=$2
source_dir=$3
version=$4
cpack_dir=$5
if [ -f "$out/skipped" ]; then
  echo "SKIP: no package was built from the sources: $(cat "$out/skipped")"
  exit 77
fi
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
. "$(dirname "${BASH_SOURCE[0]}")/title_rows.sh"
. "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

deb=$out/kelmar_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in $out: $(ls "$out")" >&2; exit 1; }
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')

# Everything cmake --install puts under the prefix is in the package, gzipped or not.
check_package_holds_install "$build" "$tmp" "$files"

# The packaging's own files: its changelog, its copyright (which is the one CMake makes from
# LICENSE), the lintian override.
doc=$tmp/root/usr/share/doc/kelmar
gzip -dc "$doc/changelog.Debian.gz" | cmp -s - "$source_dir/debian/changelog" ||
  fail "changelog.Debian.gz is not debian/changelog"
cmp -s "$doc/copyright" "$source_dir/debian/copyright" || fail "the copyright is not debian/copyright"
cmp -s "$source_dir/debian/copyright" "$build/copyright" ||
  fail "debian/copyright is not the copyright made from LICENSE: $(diff "$source_dir/debian/copyright" "$build/copyright")"
[ -f "$tmp/root/usr/share/lintian/overrides/kelmar" ] || fail "no lintian override"

# One description: the CPack package says the same.
field() { dpkg-deb -f "$1" Description; }
cpack_deb=$(ls "$cpack_dir"/kelmar_*.deb 2>/dev/null)
if [ -n "$cpack_deb" ]; then
  [ "$(field "$deb")" = "$(field "$cpack_deb")" ] ||
    fail "the descriptions differ: $(field "$deb") / $(field "$cpack_deb")"
else
  fail "no CPack package in $cpack_dir to compare with"
fi
grep -qE '(^|, )libstdc\+\+6 ' <<<"$(dpkg-deb -f "$deb" Depends)" ||
  fail "Depends lacks the shared C++ runtime: $(dpkg-deb -f "$deb" Depends)"

# Built as the distribution builds: its flags, each once, the tests off, the runtime shared.
log=$out/build.log
grep -qE '^[[:space:]]*cd obj-[^ ]* && cmake .* -DKELMAR_TESTS=OFF ' "$log" || fail "the tests were not left out"
dpkg_flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
dpkg_cpp=$(dpkg-buildflags --get CPPFLAGS)
compiles=$(grep -E ' -c [^ ]*/src/[^ ]*\.cc$' "$log")
[ -n "$compiles" ] || fail "no compile of src/ in the build log"
while IFS= read -r line; do
  words=$(tr ' ' '\n' <<<"$line")
  for flag in -fstack-protector-strong $(grep -o -- '-D_FORTIFY_SOURCE=[0-9]' <<<"$dpkg_cpp"); do
    n=$(grep -cxF -- "$flag" <<<"$words")
    [ "$n" -eq 1 ] || { fail "$flag $n times in: $line"; break 2; }
  done
  fortify=$(grep -- '_FORTIFY_SOURCE' <<<"$words" | tail -1)
  [ "$fortify" = "$(grep -o -- '-D_FORTIFY_SOURCE=[0-9]' <<<"$dpkg_cpp")" ] ||
    { fail "the last _FORTIFY_SOURCE is $fortify, not dpkg-buildflags': $line"; break; }
  for flag in $dpkg_flags; do
    case $flag in -ffile-prefix-map=* | -fdebug-prefix-map=*) continue ;; esac  # the folder's own
    grep -qxF -- "$flag" <<<"$words" || { fail "dpkg-buildflags' $flag is missing in: $line"; break 2; }
  done
done <<<"$compiles"

program=$tmp/root/usr/bin/kelmar
needed=$(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -qx 'libstdc++.so.6' <<<"$needed" || fail "kelmar does not load the shared C++ runtime: $needed"
check_hardened "$program"
check_title_runs "$program" "$tmp"

finish "source package: $(basename "$deb") holds all cmake --install does, built with dpkg-buildflags"
