#!/bin/sh
# Configures and builds into build/ (the programs land in build/dist with the sample data and the
# manual): everything, or with `--target NAME` (repeatable) only those targets and what they need.
# Other arguments go to the configure step.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
targets=""
count=$#
while [ "$count" -gt 0 ]; do
  arg=$1
  shift
  count=$((count - 1))
  if [ "$arg" = "--target" ] && [ "$count" -gt 0 ]; then
    targets="$targets --target $1"
    shift
    count=$((count - 1))
  else
    set -- "$@" "$arg"
  fi
done
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# shellcheck disable=SC2086
cmake --build "$top/build" $targets
