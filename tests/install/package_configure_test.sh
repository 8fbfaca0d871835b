#!/usr/bin/env bash
# How the build is configured as a packager configures it: the builder's own CXXFLAGS and
# LDFLAGS (a distribution's dpkg-buildflags) win over the project's hardening, which comes
# once and only where they say nothing of it; and without GoogleTest a plain configure
# leaves the tests out and says so in one line, while an explicit KELMAR_TESTS=ON insists.
# Configures only; nothing is compiled.
# Usage: package_configure_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# configure NAME CXXFLAGS LDFLAGS CMAKE_ARGS...: configures into $tmp/NAME, output in NAME.log.
configure() {
  local name=$1 cxxflags=$2 ldflags=$3
  shift 3
  env -u CXXFLAGS -u LDFLAGS -u CPPFLAGS ${cxxflags:+CXXFLAGS="$cxxflags"} \
    ${ldflags:+LDFLAGS="$ldflags"} \
    cmake -S "$source_dir" -B "$tmp/$name" -G "Unix Makefiles" "$@" >"$tmp/$name.log" 2>&1
}
# count WORD TEXT: how many times WORD stands in TEXT as a whole argument.
count() { tr ' ' '\n' <<<"$2" | grep -cxF -- "$1"; }

dpkg_cxxflags="-g -O2 -fstack-protector-strong -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2"
dpkg_ldflags="-Wl,-z,relro -Wl,-z,now"
if command -v dpkg-buildflags >/dev/null; then
  dpkg_cxxflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  dpkg_ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
fi

# NAME|CXXFLAGS|LDFLAGS|-fstack-protector-strong|-D_FORTIFY_SOURCE=2|the last _FORTIFY_SOURCE|-Wl,-z,relro|-Wl,-z,now
# (the counts in one compile and one link command of kelmar)
while IFS='|' read -r name cxxflags ldflags protector fortify2 last_fortify relro now; do
  [ "$cxxflags" = dpkg ] && cxxflags=$dpkg_cxxflags
  [ "$ldflags" = dpkg ] && ldflags=$dpkg_ldflags
  if ! configure "$name" "$cxxflags" "$ldflags" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF; then
    fail "$name: configure failed: $(tail -5 "$tmp/$name.log")"
    continue
  fi
  compile=$(grep -m1 '"command":.*src/main\.cc' "$tmp/$name/compile_commands.json")
  link=$(cat "$tmp/$name/CMakeFiles/kelmar.dir/link.txt")
  got_last=$(tr ' ' '\n' <<<"$compile" | grep -- '_FORTIFY_SOURCE' | tail -1)
  [ "$(count -fstack-protector-strong "$compile")" -eq "$protector" ] ||
    fail "$name: -fstack-protector-strong $(count -fstack-protector-strong "$compile") times, not $protector: $compile"
  [ "$(count -D_FORTIFY_SOURCE=2 "$compile")" -eq "$fortify2" ] ||
    fail "$name: -D_FORTIFY_SOURCE=2 $(count -D_FORTIFY_SOURCE=2 "$compile") times, not $fortify2: $compile"
  [ "$got_last" = "$last_fortify" ] || fail "$name: the last word of _FORTIFY_SOURCE is $got_last, not $last_fortify"
  [ "$(count -Wl,-z,relro "$link")" -eq "$relro" ] || fail "$name: -Wl,-z,relro not $relro times: $link"
  [ "$(count -Wl,-z,now "$link")" -eq "$now" ] || fail "$name: -Wl,-z,now not $now times: $link"
done <<'CASES'
own|||1|1|-D_FORTIFY_SOURCE=2|1|1
dpkg|dpkg|dpkg|1|1|-D_FORTIFY_SOURCE=2|1|1
fortify3|-O2 -D_FORTIFY_SOURCE=3 -fstack-protector-all|-Wl,-z,lazy|0|0|-D_FORTIFY_SOURCE=3|1|0
unprotected|-fno-stack-protector -U_FORTIFY_SOURCE|-Wl,-z,norelro|0|0|-U_FORTIFY_SOURCE|0|1
CASES

# has_target DIR TARGET: the configured build has TARGET.
has_target() {
  local targets
  targets=$(cmake --build "$1" --target help 2>/dev/null)
  grep -qE "^\.\.\. $2( |$)" <<<"$targets"
}
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
if configure no_gtest "" "" "$no_gtest"; then
  said=$(grep -ci 'tests' "$tmp/no_gtest.log")
  [ "$said" -eq 1 ] || fail "without GoogleTest, $said lines speak of the tests, not 1: $(cat "$tmp/no_gtest.log")"
  grep -q '^-- Tests off: no GoogleTest' "$tmp/no_gtest.log" || fail "without GoogleTest, no line says the tests are off"
  ! has_target "$tmp/no_gtest" kelmar_tests || fail "without GoogleTest, the tests are still configured"
  has_target "$tmp/no_gtest" kelmar || fail "without GoogleTest, kelmar is not configured"
else
  fail "without GoogleTest, a plain configure failed: $(tail -5 "$tmp/no_gtest.log")"
fi
! configure insisting "" "" "$no_gtest" -DKELMAR_TESTS=ON ||
  fail "KELMAR_TESTS=ON configured without GoogleTest"
if [ -e /usr/include/gtest/gtest.h ] && [ -e /usr/include/vterm.h ]; then
  if configure with_gtest "" ""; then
    has_target "$tmp/with_gtest" kelmar_tests || fail "with GoogleTest, a plain configure leaves the tests out"
    ! grep -q 'Tests off' "$tmp/with_gtest.log" || fail "with GoogleTest, configure says the tests are off"
  else
    fail "with GoogleTest, a plain configure failed: $(tail -5 "$tmp/with_gtest.log")"
  fi
fi

finish "configure: the builder's flags win, hardening once; no GoogleTest, no tests, said in one line"
