#!/usr/bin/env bash
# Shell completion as cmake --install lays it out: run in a folder of fixtures, the completion
# of kelmar's first word offers the base names of the archives (any case of .sit) and the
# switches, matched without regard to case, and nothing else. bash always; zsh and fish where
# they are installed (scripts/test installs them).
# Usage: completion_test.sh BUILD_DIR
set -uo pipefail
build=$1
. "$(dirname "${BASH_SOURCE[0]}")/report.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
bash_file=$prefix/share/bash-completion/completions/kelmar
zsh_file=$prefix/share/zsh/site-functions/_kelmar
fish_file=$prefix/share/fish/vendor_completions.d/kelmar.fish
for file in "$bash_file" "$zsh_file" "$fish_file"; do
  [ -f "$file" ] || fail "cmake --install did not install ${file#"$prefix"/}"
done

# Archives in three cases, one through a link; and what is no archive: another extension, no
# extension, a directory, a FIFO, a dangling link and a hidden name.
folder=$tmp/fonts
mkdir "$folder" "$folder/DIR.sit" "$folder/empty"
touch "$folder/FONTS.sit" "$folder/serif.SIT" "$folder/Times New Roman.Sit" "$folder/notes.txt" \
  "$folder/sit" "$folder/archive.sitx" "$folder/.hidden.sit"
ln -s FONTS.sit "$folder/link.sit"
ln -s missing.sit "$folder/dangling.sit"
mkfifo "$folder/pipe.sit"

# The candidates of each shell, one a line, sorted: complete_SHELL FOLDER WORD [WORD2].
complete_bash() {
  (cd "$1" && shift && bash --norc --noprofile -c '
    . "$0" || exit 1
    complete -p kelmar | grep -q -- "-F _kelmar" || { echo "not registered" >&2; exit 1; }
    COMP_WORDS=(kelmar "$@"); COMP_CWORD=$#
    _kelmar
    printf "%s\n" "${COMPREPLY[@]}"' "$bash_file" "$@") | sort
}
# zsh's completion system needs a terminal; the function's candidates are what it hands to
# compadd, so a compadd that prints them stands in.
complete_zsh() {
  (cd "$1" && shift && zsh -f -c '
    compadd() { while (($#)) && [[ $1 != -- ]]; do shift; done; shift; print -rl -- "$@"; }
    words=(kelmar "$@"); CURRENT=${#words}
    source "$0"' "$zsh_file" "$@") | sort
}
complete_fish() {
  local line="kelmar ${*:2}"
  (cd "$1" && fish --no-config -c "source '$fish_file'; complete -C '$line'") | cut -f1 | sort
}

lines() { printf '%s\n' "$@" | sort; }
# How each shell hands over the long name: bash as it goes on the command line, quoted; zsh and
# fish quote it themselves when they insert it.
long_name() { if [ "$1" = bash ]; then echo 'Times\ New\ Roman'; else echo "Times New Roman"; fi; }
check_cases() {
  local shell=$1 got all
  all=$(lines --help --version /H FONTS link serif "$(long_name "$shell")")
  got=$("complete_$shell" "$folder" "") || fail "$shell: the completion failed"
  [ "$got" = "$all" ] || fail "$shell, kelmar <Tab>: $(tr "\n" " " <<<"$got")"
  got=$("complete_$shell" "$folder/empty" "")
  [ "$got" = "$(lines --help --version /H)" ] ||
    fail "$shell, kelmar <Tab> where no archive is: $(tr "\n" " " <<<"$got")"
  got=$("complete_$shell" "$folder" FONTS "")
  [ -z "$got" ] || fail "$shell, kelmar FONTS <Tab> offers $(tr "\n" " " <<<"$got")"
}
check_prefixes() {
  local shell=$1 word expected got
  # Rows: the word typed, then the candidates (commas between them).
  while IFS='|' read -r word expected; do
    expected=${expected/LONG/$(long_name "$shell")}
    got=$("complete_$shell" "$folder" "$word")
    [ "$got" = "$(tr , '\n' <<<"$expected" | sort)" ] ||
      fail "$shell, kelmar $word<Tab>: $(tr "\n" " " <<<"$got"), not $expected"
  done <<'CASES'
f|FONTS
SE|serif
times|LONG
--|--help,--version
--v|--version
/|/H
l|link
x|
CASES
}

check_cases bash
check_prefixes bash
tested=bash
if command -v zsh >/dev/null; then
  # zsh's own matcher does the prefix; only the candidates are the function's.
  check_cases zsh
  tested+=", zsh"
fi
if command -v fish >/dev/null; then
  check_cases fish
  check_prefixes fish
  tested+=", fish"
fi

finish "completion ($tested): archives of the folder and the switches, nothing else"
