# bash completion for kelmar: the first argument is the base name of an archive of the current
# directory (the program adds .sit itself), or one of the program's switches.
_kelmar() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  # The program joins all its words into one name, so only the first is completed.
  ((COMP_CWORD == 1)) || return 0
  local candidates=(--help --version /H) file base
  # Any case of .sit, as the program matches it; only regular files (links to them included):
  # a directory, a FIFO or a hidden name is never an archive the program opens.
  for file in *.[sS][iI][tT]; do
    [[ $file != .* && -f $file ]] || continue
    base=${file%.*}
    [[ -n $base ]] && candidates+=("$base")
  done
  # The program ignores case, so the typed prefix does too. Blanks and shell characters in a
  # long name are quoted here: -o filenames would do it, but it would also show /H as H.
  local lower_cur=${cur,,} candidate quoted
  for candidate in "${candidates[@]}"; do
    [[ ${candidate,,} == "$lower_cur"* ]] || continue
    printf -v quoted '%q' "$candidate"
    COMPREPLY+=("$quoted")
  done
  return 0
}
complete -F _kelmar kelmar
