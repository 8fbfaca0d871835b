# Sourced by the install tests: fail MESSAGE notes a failed check and goes on, so that one run
# shows every check that fails; finish SUMMARY ends the test, exit 1 if any check failed.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if ((failures)); then
    echo "$failures failed" >&2
    exit 1
  fi
  echo "$*"
}
