#!/usr/bin/env bash
# scripts/apt-get-missing, with apt-get and dpkg-query played by scripts on PATH: nothing said
# when every package is there; else one line with the packages and the count that came, apt's
# output kept in build/apt-get.log; a failure names that log and exits 1.
# Usage: quiet_install_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/tree/scripts" "$tmp/bin"
cp "$source_dir/scripts/apt-get-missing" "$tmp/tree/scripts/"
# dpkg-query: the packages named in $tmp/installed are installed. apt-get: says what
# $tmp/apt-says holds and exits with $tmp/apt-exits; records its calls.
cat >"$tmp/bin/dpkg-query" <<EOF2
#!/bin/sh
for p; do :; done
grep -qx "\$p" "$tmp/installed" && printf 'install ok installed'
EOF2
cat >"$tmp/bin/apt-get" <<EOF2
#!/bin/sh
echo "\$*" >>"$tmp/apt-calls"
[ "\$1" = update ] && { echo "Reading package lists..."; exit 0; }
cat "$tmp/apt-says"
exit \$(cat "$tmp/apt-exits")
EOF2
# Run by a user, the script goes through sudo: this one keeps the PATH above.
printf '#!/bin/sh\nexec "$@"\n' >"$tmp/bin/sudo"
chmod +x "$tmp/bin/dpkg-query" "$tmp/bin/apt-get" "$tmp/bin/sudo"
log=$tmp/tree/build/apt-get.log

# install_case NAME INSTALLED APT_EXITS APT_SAYS EXPECTED_STATUS EXPECTED_STDOUT [EXPECTED_STDERR]
install_case() {
  local name=$1 expected_status=$5 expected_out=$6 expected_err=${7:-} out status
  printf '%s\n' $2 >"$tmp/installed"
  echo "$3" >"$tmp/apt-exits"
  printf '%b' "$4" >"$tmp/apt-says"
  rm -f "$tmp/apt-calls" "$log"
  out=$(PATH="$tmp/bin:$PATH" "$tmp/tree/scripts/apt-get-missing" cmake make g++ 2>"$tmp/err")
  status=$?
  [ "$status" -eq "$expected_status" ] || fail "$name: exit $status, not $expected_status"
  [ "$out" = "$expected_out" ] || fail "$name: said \"$out\", not \"$expected_out\""
  if [ -n "$expected_err" ]; then
    grep -qF "$expected_err" "$tmp/err" || fail "$name: standard error lacks \"$expected_err\": $(cat "$tmp/err")"
  else
    [ ! -s "$tmp/err" ] || fail "$name: standard error: $(cat "$tmp/err")"
  fi
}
summary="0 upgraded, 42 newly installed, 0 to remove and 3 not upgraded.\n"

install_case "all there" "cmake make g++" 0 "" 0 ""
[ ! -e "$tmp/apt-calls" ] || fail "all there: apt-get ran: $(cat "$tmp/apt-calls")"
install_case "two missing" "make" 0 "Unpacking cmake ...\n$summary" 0 \
  "installing cmake g++ ... done, 42 packages in all"
grep -qx "install -y --no-install-recommends cmake g++" "$tmp/apt-calls" ||
  fail "two missing: apt-get was called as: $(cat "$tmp/apt-calls")"
grep -qF "Unpacking cmake" "$log" || fail "two missing: apt's output is not in build/apt-get.log"
install_case "one package in all" "cmake g++" 0 \
  "0 upgraded, 1 newly installed, 0 to remove and 0 not upgraded.\n" 0 \
  "installing make ... done, 1 package"
install_case "apt fails" "" 100 "E: Unable to locate package cmake\n" 1 \
  "installing cmake make g++ ... failed" "apt-get failed; its whole log: $log"
grep -qF "E: Unable to locate package cmake" "$tmp/err" || fail "apt fails: the log's end is not shown"

finish "apt-get-missing: one line with the count, apt's output in a log named on failure"
