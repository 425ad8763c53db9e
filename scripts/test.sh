#!/bin/sh
# Builds everything and runs every test.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" -DZEBRI_WERROR=ON
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)"
