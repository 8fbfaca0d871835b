# Sourced by the package tests: the checks that every package of kelmar must pass.

# check_package_holds_install BUILD_DIR TMP FILES: every file that cmake --install of BUILD_DIR
# installs under the prefix /usr is one of FILES (the package's paths, one a line, as
# ./usr/...), gzipped or not; says what is missing through fail.
check_package_holds_install() {
  local build=$1 tmp=$2 files=$3 installed path
  DESTDIR="$tmp/staged" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
    { fail "cmake --install: $(cat "$tmp/install.log")"; return; }
  installed=$(cd "$tmp/staged" && find . -type f | sort)
  [ -n "$installed" ] || { fail "cmake --install installed nothing"; return; }
  while IFS= read -r path; do
    grep -qxF -e "$path" -e "$path.gz" <<<"$files" ||
      fail "$path, which cmake --install installs, is not in the package"
  done <<<"$installed"
}

# check_hardened PROGRAM: hardened as Debian builds, through fail: PIE, full RELRO (bind now),
# the stack protector and the fortified libc calls, and no .comment section.
check_hardened() {
  local program=$1 symbols
  readelf -h "$program" | grep -qE 'Type: +DYN' || fail "kelmar is not position-independent"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "kelmar has no RELRO segment"
  readelf -dW "$program" | grep -qE 'FLAGS_1.* NOW' || fail "kelmar is not bound now"
  symbols=$(readelf -sW --dyn-syms "$program")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "kelmar has no stack protector"
  grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "kelmar calls no fortified libc function"
  ! readelf -SW "$program" | grep -qF .comment || fail "kelmar has a .comment section"
}

# check_title_runs PROGRAM TMP: the unpacked PROGRAM, in an empty folder with no terminal, writes
# the title rows for /H and exits 0 (needs title_rows.sh).
check_title_runs() {
  local program=$1 tmp=$2 status
  mkdir -p "$tmp/work"
  (cd "$tmp/work" && setsid -w "$program" /H </dev/null >"$tmp/title.out")
  status=$?
  [ "$status" -eq 0 ] || fail "the packaged kelmar /H exited $status"
  check_title_rows "$tmp/title.out" || fail "the packaged kelmar /H did not write the title rows"
}
