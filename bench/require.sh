# Sourced by the bench scripts: require TOOL... ends the script, with exit 3 and one line that
# names each missing tool and the Debian package that brings it, when any is not there. The
# tools of Debian's essential packages (coreutils, util-linux, gawk or mawk) need no check.
require() {
  local tool missing=() packages=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 && continue
    missing+=("$tool")
    case "$tool" in
      /usr/bin/time) packages+=(time) ;;
      *) packages+=("$tool") ;;
    esac
  done
  ((${#missing[@]})) || return 0
  echo "$(basename "$0"): missing ${missing[*]} (apt-get install --no-install-recommends ${packages[*]})" >&2
  exit 3
}
