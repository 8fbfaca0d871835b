#!/usr/bin/env bash
# Bytes and write calls on the wire: the title screen and ten keystrokes at
# the prompt, for this tree and for a peer commit (default: where this
# branch left main), both built the same way and run in the same session.
#   bench/terminal_bytes.sh [PEER-COMMIT]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/require.sh"
require cmake git python3 strace
peer=${1:-$(git -C "$root" merge-base HEAD main)}
out=$(mktemp -d /tmp/kelmar-bytes-XXXXXX)
trap 'rm -rf "$out"' EXIT

build() {  # source-dir build-dir
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF >/dev/null
  cmake --build "$2" -j4 --target kelmar >/dev/null
}
mkdir -p "$out/peer-src"
git -C "$root" archive "$peer" | tar -x -C "$out/peer-src"
build "$out/peer-src" "$out/peer"
build "$root" "$out/this"
echo "peer: $(git -C "$root" rev-parse --short "$peer")   this: $(git -C "$root" rev-parse --short HEAD) (and the work tree)"
python3 "$root/bench/terminal_bytes.py" "peer=$out/peer/kelmar" "this=$out/this/kelmar"
