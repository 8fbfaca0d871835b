# Sourced by the package tests. check_package_holds_install BUILD_DIR TMP FILES: every file that
# cmake --install of BUILD_DIR installs under the prefix /usr is one of FILES (the package's
# paths, one a line, as ./usr/...), gzipped or not; says what is missing through fail.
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
