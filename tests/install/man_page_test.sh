#!/usr/bin/env bash
# The manual page is lint-clean, documents every key of line input, with its control
# character in the same row, and every exit code, and what it says of the repair, the exit
# statuses, the locale and its scripting examples holds for the program KELMAR.
# Usage: man_page_test.sh SOURCE_DIR VERSION KELMAR
set -uo pipefail
source_dir=$1
version=$2
kelmar=$(realpath "$3")
page="$source_dir/doc/kelmar.1"
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
. "$(dirname "${BASH_SOURCE[0]}")/title_rows.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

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
# The page is dated the day of its release, as CHANGELOG.md gives it.
released=$(sed -n "s/^## $version - \([0-9-]*\)\$/\1/p" "$source_dir/CHANGELOG.md")
dated=$(sed -n 's/^\.TH KELMAR 1 \([0-9-]*\) .*/\1/p' "$page")
[ -n "$released" ] && [ "$dated" = "$released" ] ||
  fail "the page is dated $dated, CHANGELOG.md releases $version on ${released:-no day}"

# The text of one section (.SH NAME up to the next .SH), roff escapes for - \ and quotes undone.
section() {
  awk -v name="$1" '
    /^\.SH / { sub(/^\.SH "?/, ""); sub(/"$/, ""); in_section = ($0 == name); next }
    in_section { print }' "$page" |
    sed -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\(lq/"/g' -e 's/\\(rq/"/g' -e 's/\\(aq/'"'"'/g' \
      -e 's/\\f[BIRP]//g'
}
# One a line, the text of a section as one line, for phrases that the page may break anywhere.
flat() { section "$1" | grep -v '^\.' | tr '\n' ' '; }
# The code of the example of EXAMPLES that holds TEXT, lines .EX to .EE.
example() {
  section EXAMPLES | awk -v text="$1" '
    /^\.EX/ { block = ""; inside = 1; next }
    /^\.EE/ { if (index(block, text)) printf "%s", block; inside = 0; next }
    inside { block = block $0 "\n" }'
}
# The repair that the DESCRIPTION's table gives for an input file: bytes 0 to 132, the byte
# 255, bytes 134 to 142, then everything from byte 255 on.
expected_repair() {
  head -c 133 "$1"
  printf '\377'
  tail -c +135 "$1" | head -c 9
  tail -c +256 "$1"
}
# An archive of SIZE bytes whose bytes all differ from their neighbours: make_archive FILE SIZE.
make_archive() {
  head -c "$2" /dev/urandom >"$1"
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

# The endings of status 0 that take no archive, and a failure, as the program ends them; the
# first paragraph of EXIT STATUS names each switch.
status_0=$(awk '/^\.B 0$/ { on = 1; next } /^\.TP/ { on = 0 } on' <<<"$exit_status" | sed 's/\\-/-/g')
mkdir "$tmp/empty"
while read -r status args; do
  # shellcheck disable=SC2086
  (cd "$tmp/empty" && setsid -w "$kelmar" $args </dev/null >/dev/null 2>&1)
  got=$?
  [ "$got" -eq "$status" ] || fail "kelmar $args exited $got, EXIT STATUS says $status"
  case $args in --*) grep -qF -- "$args" <<<"$status_0" || fail "EXIT STATUS 0 does not name $args" ;; esac
done <<'ENDINGS'
0 --version
0 --help
0 /H
1 MISSING
ENDINGS

# DESCRIPTION: what the repair changes, and that the input is never touched.
description=$(flat DESCRIPTION)
for phrase in "the outside extractor refuses an archive because of its header" \
  "sets one byte to 255" "drops the 112 bytes that follow the first 143" \
  "the input is never touched"; do
  grep -qF "$phrase" <<<"$description" || fail "DESCRIPTION does not say \"$phrase\""
done
mkdir "$tmp/repair"
make_archive "$tmp/repair/FONTS.sit" 4000
cp "$tmp/repair/FONTS.sit" "$tmp/input.copy"
(cd "$tmp/repair" && setsid -w "$kelmar" FONTS </dev/null >/dev/null 2>&1) ||
  fail "kelmar FONTS exited $?"
cmp -s "$tmp/repair/FONTS.sit" "$tmp/input.copy" || fail "the repair changed its input"
cmp -s "$tmp/repair/fixed.sit" <(expected_repair "$tmp/input.copy") ||
  fail "fixed.sit is not the repair that DESCRIPTION describes"

for variable in TERM NO_COLOR; do
  grep -qxF ".B $variable" <<<"$(section ENVIRONMENT)" || fail "$variable is not in ENVIRONMENT"
done
# The locale: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty names the
# character set of the terminal (a dumb one, on a pseudo-terminal, shows it in its bytes), and
# redirected output is code page 437 under every locale.
grep -qxF '.BR LC_ALL ", " LC_CTYPE ", " LANG' <<<"$(section ENVIRONMENT)" ||
  fail "LC_ALL, LC_CTYPE and LANG are not in ENVIRONMENT"
grep -qF "Redirected output is code page 437 under every locale" <<<"$(flat ENVIRONMENT)" ||
  fail "ENVIRONMENT does not say that redirected output is code page 437"
if command -v script >/dev/null; then
  # Rows: LC_ALL|LC_CTYPE|LANG|the set the terminal gets ("-" leaves a variable unset).
  while IFS='|' read -r lc_all lc_ctype lang set; do
    assignments=()
    for pair in "LC_ALL=$lc_all" "LC_CTYPE=$lc_ctype" "LANG=$lang"; do
      [ "${pair#*=}" = - ] || assignments+=("$pair")
    done
    (cd "$tmp/empty" && env -u LC_ALL -u LC_CTYPE -u LANG "${assignments[@]}" TERM=dumb \
      script -qec "$kelmar /H" /dev/null </dev/null >"$tmp/dumb.out" 2>&1)
    if [ "$set" = utf-8 ]; then
      grep -q '╔' "$tmp/dumb.out" || fail "${assignments[*]}: the frame is not in UTF-8"
    elif LC_ALL=C grep -q '[^ -~[:cntrl:]]' "$tmp/dumb.out" || ! grep -q '^+' "$tmp/dumb.out"; then
      fail "${assignments[*]}: not plain ASCII with the frame as +"
    fi
  done <<'LOCALES'
C.UTF-8|-|-|utf-8
C|C.UTF-8|C.UTF-8|ascii
-|C|C.UTF-8|ascii
-|C.UTF-8|C|utf-8
-|-|C.UTF-8|utf-8
-|-|C|ascii
|C|C.UTF-8|ascii
-|-|-|ascii
LOCALES
fi
for locale in C.UTF-8 C; do
  (cd "$tmp/empty" && LC_ALL=$locale setsid -w "$kelmar" /H </dev/null >"$tmp/title.out" 2>&1)
  check_title_rows "$tmp/title.out" || fail "LC_ALL=$locale: /H redirected is not code page 437"
done

grep -qxF '.B fixed.sit' <<<"$(section FILES)" || fail "fixed.sit is not in FILES"
# A killed run's hidden output, under the private name that the program gives it.
grep -qxF '.BI .kelmar- PID - N' <<<"$(section FILES)" || fail ".kelmar-PID-N is not in FILES"
grep -rqF '".kelmar-" + std::to_string(getpid()) + "-"' "$source_dir/src" ||
  fail "the program's private name is not .kelmar-PID-N"
examples=$(section EXAMPLES)
grep -q '| kelmar$' <<<"$examples" || fail "no piped input in EXAMPLES"
grep -q 'iconv -f CP437 -t UTF-8' <<<"$examples" || fail "no iconv in EXAMPLES"

# The scripting examples, run as they stand by sh with this kelmar: the exit-status check in a
# folder with the archive and in one without; the loop over a folder of archives, one of them
# too short to repair, one that holds -H, one with a comma and blanks, a file and a directory
# that are no archives.
status_check=$(example 'if kelmar FONTS')
loop=$(example 'for archive in')
[ -n "$status_check" ] || fail "no exit-status check in EXAMPLES"
[ -n "$loop" ] || fail "no loop over a folder in EXAMPLES"
mkdir -p "$tmp/bin" "$tmp/check" "$tmp/folder"
ln -s "$kelmar" "$tmp/bin/kelmar"
make_archive "$tmp/check/FONTS.sit" 300
for folder in check empty; do
  (cd "$tmp/$folder" && PATH="$tmp/bin:$PATH" setsid -w sh -c "$status_check" \
    </dev/null >"$tmp/$folder.out" 2>"$tmp/$folder.err")
done
[ "$(cat "$tmp/check.out")" = "repaired into fixed.sit" ] && [ ! -s "$tmp/check.err" ] &&
  [ -f "$tmp/check/fixed.sit" ] || fail "the exit-status check does not report the repair"
[ "$(cat "$tmp/empty.err")" = "kelmar failed with status 1" ] ||
  fail "the exit-status check reports the failure as: $(cat "$tmp/empty.out" "$tmp/empty.err")"
archives=(FONTS.sit serif.SIT "Times, Bold.Sit" TIMES-HELV.sit)
for archive in "${archives[@]}"; do make_archive "$tmp/folder/$archive" 1000; done
make_archive "$tmp/folder/short.sit" 254
make_archive "$tmp/folder/notes.txt" 1000
mkdir "$tmp/folder/DIR.sit"
cp -r "$tmp/folder" "$tmp/inputs"
(cd "$tmp/folder" && PATH="$tmp/bin:$PATH" setsid -w sh -c "$loop" </dev/null >"$tmp/loop.out" \
  2>"$tmp/loop.err")
for archive in "${archives[@]}"; do
  cmp -s "$tmp/folder/repaired/$archive" <(expected_repair "$tmp/inputs/$archive") ||
    fail "the loop did not leave the repair of $archive in repaired/"
done
[ "$(ls "$tmp/folder/repaired" | wc -l)" -eq "${#archives[@]}" ] ||
  fail "the loop left more in repaired/: $(ls "$tmp/folder/repaired" | tr '\n' ' ')"
[ "$(cat "$tmp/loop.err")" = "short.sit: kelmar failed with status 1" ] ||
  fail "the loop reported: $(cat "$tmp/loop.err")"
[ ! -e "$tmp/folder/fixed.sit" ] || fail "the loop left fixed.sit behind"
rm -r "$tmp/folder/repaired"
diff -r "$tmp/folder" "$tmp/inputs" >/dev/null || fail "the loop changed its inputs"

grep -q '^MIT licence' <<<"$(section COPYRIGHT)" && grep -qx '.B LICENSE' <<<"$(section COPYRIGHT)" ||
  fail "COPYRIGHT does not name the MIT licence and LICENSE"
grep -qF "$(grep -m1 '^Copyright (c)' "$source_dir/LICENSE")." <<<"$(section COPYRIGHT)" ||
  fail "COPYRIGHT does not carry the copyright line of LICENSE"

finish "manual page: lint-clean, every key and exit code documented, its statements hold"
