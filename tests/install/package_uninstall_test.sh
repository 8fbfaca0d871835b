#!/usr/bin/env bash
# The README's install and uninstall commands, run as written but into a temporary prefix
# (/usr/local and build/release replaced, sudo dropped): the uninstall leaves nothing of
# kelmar's own behind, no file and no folder of its name.
# Usage: package_uninstall_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source_dir=$2
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

# The code block below "## Installing": its cmake --install line and the lines after it.
block=$(awk '/^## Installing/ { section = 1; next } /^## / { section = 0 }
             section && /^```/ { if (inside) exit; inside = 1; next }
             section && inside' "$source_dir/README.md" | sed -e 's/[[:space:]]#.*$//' -e 's/[[:space:]]*$//')
commands=$(sed -n '/cmake --install/,$p' <<<"$block")
grep -q 'install_manifest.txt' <<<"$commands" || fail "the README's install block has no uninstall: $block"
n=0
while IFS= read -r command; do
  [ -n "$command" ] || continue
  command=${command#sudo }
  command=${command//build\/release/$build}
  command=${command//\/usr\/local/$prefix}
  # The install itself goes into the prefix.
  [[ $command != "cmake --install "* ]] || command="$command --prefix $prefix"
  (cd "$source_dir" && eval "$command") >"$tmp/step.log" 2>&1 ||
    fail "\"$command\" failed: $(cat "$tmp/step.log")"
  ((n == 0)) && { [ -x "$prefix/bin/kelmar" ] || fail "the install put no bin/kelmar in the prefix"; }
  n=$((n + 1))
done <<<"$commands"
left=$(cd "$prefix" 2>/dev/null && find . -name '*kelmar*')
[ -z "$left" ] || fail "the README's uninstall leaves behind: $left"

finish "uninstall: the README's commands leave nothing of kelmar's behind"
