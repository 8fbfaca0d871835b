#!/usr/bin/env bash
# The manual page is lint-clean and documents every key of line input, with its control
# character in the same row, and every exit code.
# Usage: man_page_test.sh SOURCE_DIR VERSION
set -uo pipefail
source_dir=$1
version=$2
page="$source_dir/doc/kelmar.1"
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"

# Lint: groff says nothing, with and without the table preprocessor, and neither does man at
# 80 columns (it warns of tables wider than the page).
for flags in "-man -ww -z" "-t -man -ww -z"; do
  # shellcheck disable=SC2086
  out=$(groff $flags "$page" 2>&1) || fail "groff $flags exited $?"
  [ -z "$out" ] || fail "groff $flags: $out"
done
if command -v man >/dev/null; then
  out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l exited $?"
  [ -z "$out" ] || fail "man --warnings: $out"
fi

grep -qE "^\.TH KELMAR 1 [0-9-]+ \"kelmar $version\" " "$page" ||
  fail ".TH does not carry the version $version"

# The text of one section (.SH NAME up to the next .SH), roff escapes for - \ and quotes undone.
section() {
  awk -v name="$1" '
    /^\.SH / { sub(/^\.SH "?/, ""); sub(/"$/, ""); in_section = ($0 == name); next }
    in_section { print }' "$page" |
    sed -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\(lq/"/g' -e 's/\\(rq/"/g' -e 's/\\f[BIRP]//g'
}

for name in NAME SYNOPSIS DESCRIPTION USAGE KEYS "FILE NAMES" "EXIT STATUS" ENVIRONMENT FILES \
  EXAMPLES NOTES COPYRIGHT; do
  [ -n "$(section "$name")" ] || fail "no section $name"
done

# Rows of the key table: KEY|CONTROL|action. Each key of line input, with the control character
# that does the same (empty where there is none); a row may name several keys.
keys=$(section KEYS | sed -n '/^\.TS/,/^\.TE/p')
while IFS='|' read -r key control; do
  row=$(grep -E "^([^|]*[ ,])?$(printf '%s' "$key" | sed 's/[]^\\.*$[]/\\&/g')([ ,][^|]*)?\|" \
    <<<"$keys")
  if [ -z "$row" ]; then
    fail "key $key is not in the KEYS table"
  elif [ -n "$control" ] && ! grep -qF "|$control|" <<<"$row"; then
    fail "key $key is not in one row with $control"
  fi
done <<'KEYS'
Enter|Ctrl-M
Backspace|Ctrl-H
Del|
Esc|Ctrl-U
Ctrl-End|Ctrl-E
Left|Ctrl-]
Right|Ctrl-\
Home|Ctrl-K
End|Ctrl-N
Ctrl-Left|Ctrl-B
Ctrl-Right|Ctrl-F
Tab|Ctrl-I
Ins|Ctrl-R
Ctrl-C|
Up|
Down|
PgUp|
PgDn|
Ctrl-Home|
Ctrl-PgDn|
Shift-Tab|
F1 to F12|
KEYS
# Every row of the key table says what its key does: no empty action, none left to a span.
while IFS='|' read -r key control action; do
  [ -n "$action" ] && [ "$action" != '\^' ] || fail "the KEYS row \"$key|$control\" has no action"
done < <(sed -n '/^_$/,/^\.TE/p' <<<"$keys" | grep -E '^[^|]*\|[^|]*\|')
# Keys that exist only as control characters, and the control characters that only beep.
for control in Ctrl-T Ctrl-J Ctrl-G Ctrl-L 'Ctrl-^' Ctrl-_; do
  grep -qE "^[^|]*\|$(printf '%s' "$control" | sed 's/[]^\\.*$[]/\\&/g')\|" <<<"$keys" ||
    fail "control character $control is not in the KEYS table"
done
for modifier in Shift Ctrl Alt; do
  grep -q "F1-F12 with $modifier" <<<"$keys" || fail "F1-F12 with $modifier is not in the table"
done
grep -q "Alt with a letter" <<<"$keys" || fail "Alt with a letter is not in the table"

# Exit codes, both ways: the codes the program's exit constants name are those that EXIT
# STATUS lists, and those of the README's table, no more and no fewer; then the signals.
exit_status=$(section "EXIT STATUS")
codes=$(grep -rhoE 'constexpr int kExit[A-Za-z]+ = [0-9]+' "$source_dir/src" | awk '{print $NF}' |
  sort -un)
[ -n "$codes" ] || fail "no exit codes found in the sources"
documented=$(sed -n 's/^\.B \([0-9][0-9]*\)$/\1/p' <<<"$exit_status" | sort -un)
[ "$documented" = "$codes" ] ||
  fail "EXIT STATUS lists $(echo $documented), the sources name $(echo $codes)"
in_readme=$(sed -n 's/^| \([0-9][0-9]*\) |.*/\1/p' "$source_dir/README.md" | sort -un)
[ "$in_readme" = "$codes" ] ||
  fail "the README's exit codes are $(echo $in_readme), the sources name $(echo $codes)"
grep -qF '.BR 128 + n' <<<"$exit_status" || fail "128 + n is not in EXIT STATUS"
for signal in "129 for SIGHUP" "130 for SIGINT" "131 for SIGQUIT" "143 for SIGTERM"; do
  grep -qF "$signal" <<<"$(tr '\n' ' ' <<<"$exit_status")" || fail "\"$signal\" is not in EXIT STATUS"
done

for variable in TERM NO_COLOR; do
  grep -qxF ".B $variable" <<<"$(section ENVIRONMENT)" || fail "$variable is not in ENVIRONMENT"
done
grep -qxF '.B fixed.sit' <<<"$(section FILES)" || fail "fixed.sit is not in FILES"
examples=$(section EXAMPLES)
grep -q '| kelmar$' <<<"$examples" || fail "no piped input in EXAMPLES"
grep -q 'iconv -f CP437 -t UTF-8' <<<"$examples" || fail "no iconv in EXAMPLES"

grep -q '^MIT licence' <<<"$(section COPYRIGHT)" && grep -qx '.B LICENSE' <<<"$(section COPYRIGHT)" ||
  fail "COPYRIGHT does not name the MIT licence and LICENSE"
grep -qF "$(grep -m1 '^Copyright (c)' "$source_dir/LICENSE")." <<<"$(section COPYRIGHT)" ||
  fail "COPYRIGHT does not carry the copyright line of LICENSE"

finish "manual page: lint-clean, every key and exit code documented"
