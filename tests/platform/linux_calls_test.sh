#!/usr/bin/env bash
# What the kelmar binary asks of the system: built portable, none of the calls that only Linux
# has and no /proc path; built by default on Linux, the Linux calls it is known to use, so
# that the check is seen to find them.
# Usage: linux_calls_test.sh KELMAR_BINARY ON|OFF
set -euo pipefail
binary=$1
portable=$2

imports=$(nm -D --undefined-only "$binary" | awk '{ sub(/@.*/, "", $NF); print $NF }')
[ -n "$imports" ] || { echo "no imports read from $binary"; exit 1; }
imports_symbol() { grep -qx "$1" <<<"$imports"; }

failed=0
# What the default build calls on Linux.
used_on_linux=(statx getdents64 pipe2)
# Other Linux-only calls that must not creep into the portable build.
other_linux_only=(dup3 accept4 renameat2 memfd_create copy_file_range sendfile splice getrandom
                  ppoll epoll_create1 inotify_init1 signalfd syncfs fallocate)
for symbol in "${used_on_linux[@]}" "${other_linux_only[@]}"; do
  if [ "$portable" = ON ] && imports_symbol "$symbol"; then
    echo "the portable kelmar imports $symbol"
    failed=1
  fi
done
if [ "$portable" != ON ]; then
  for symbol in "${used_on_linux[@]}"; do
    if ! imports_symbol "$symbol"; then
      echo "kelmar built for Linux no longer imports $symbol"
      failed=1
    fi
  done
fi

proc_paths=$(strings -a "$binary" | grep '/proc/' || true)
if [ "$portable" = ON ] && [ -n "$proc_paths" ]; then
  echo "the portable kelmar names a /proc path: $proc_paths"
  failed=1
fi
if [ "$portable" != ON ] && [ -z "$proc_paths" ]; then
  echo "kelmar built for Linux no longer names /proc/self/fd"
  failed=1
fi
exit $failed
