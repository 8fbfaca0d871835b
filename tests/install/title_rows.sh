# Sourced by the install tests. check_title_rows FILE: FILE holds the title screen as kelmar
# writes it to redirected output: 23 rows of 76 code page 437 bytes, each ending in CR LF.
# Prints what is wrong and returns 1, or returns 0.
check_title_rows() {
  local file=$1 bad=0
  local rows
  rows=$(wc -l <"$file")
  if [ "$rows" -ne 23 ]; then
    echo "FAIL: $rows rows, not 23" >&2
    return 1
  fi
  # Every row: 76 bytes and CR LF (LC_ALL=C: awk counts bytes, not characters).
  LC_ALL=C awk 'length($0) != 77 || substr($0, 77) != "\r" { print "FAIL: row " NR " is not 76 bytes and CR LF"; bad = 1 }
                END { exit bad }' "$file" >&2 || bad=1
  # The frame, in code page 437 bytes: row 1 is ╔╕, 15 ─, ╒, 57 ═, ╗; row 23 is ╚, 74 ═, ╝.
  local top bottom
  top=$(printf '\311\270%s\325%s\273\r' "$(printf '\304%.0s' {1..15})" "$(printf '\315%.0s' {1..57})")
  bottom=$(printf '\310%s\274\r' "$(printf '\315%.0s' {1..74})")
  [ "$(sed -n 1p "$file")" = "$top" ] || { echo "FAIL: row 1 is not the top of the frame" >&2; bad=1; }
  [ "$(sed -n 23p "$file")" = "$bottom" ] || { echo "FAIL: row 23 is not the bottom of the frame" >&2; bad=1; }
  grep -q 'Repairs .SIT files with incorrect headers' "$file" ||
    { echo "FAIL: no title line" >&2; bad=1; }
  return "$bad"
}
