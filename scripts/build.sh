#!/bin/sh
# Configures and builds everything into build/ (the programs land in build/dist with the
# sample data and the manual). Extra arguments go to the configure step.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$top/build"
