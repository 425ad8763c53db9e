#!/bin/sh
# Checks the Debian package as Debian would take it: built twice, in two build folders, the two
# packages must be byte for byte the same; lintian (pedantic, info tags shown) must report no
# error or warning and no hardening tag; every installed program must pass hardening-check
# (its control-flow check aside, which fails on this toolchain whatever the flags).
# The folders lie in build-package-a/ and build-package-b/ (SOURCE_DATE_EPOCH: the last commit's).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ZEBRI_JOBS:-8}
# The build tools, lintian and hardening-check, where they are missing.
"$top/scripts/install-deps.sh"
# One date for both builds: the last commit's, or now outside a git checkout.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)
  export SOURCE_DATE_EPOCH
fi

# package DIR: configures and builds the programs only (Release), and packs them in DIR.
package() {
  dir=$top/$1
  mkdir -p "$dir"
  if ! { cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEBRI_TESTS=OFF \
    -DZEBRI_BENCH=OFF -DZEBRI_WERROR=ON && cmake --build "$dir" -j "$jobs" &&
    (cd "$dir" && cpack -G DEB); } >"$dir.log" 2>&1; then
    cat "$dir.log" >&2
    echo "check-package: the package could not be built in $dir" >&2
    exit 1
  fi
}

# The second folder lies deeper, so that no path of the build can hide in the bytes.
rm -rf "$top/build-package-a" "$top/build-package-b"
package build-package-a/pkg
package build-package-b/a/longer/path
a=$(ls "$top"/build-package-a/pkg/zebri93_*.deb)
b=$(ls "$top"/build-package-b/a/longer/path/zebri93_*.deb)
if ! cmp "$a" "$b"; then
  echo "check-package: the two packages differ" >&2
  exit 1
fi
echo "reproducible: $(basename "$a") built twice, the same $(wc -c <"$a") bytes"

lintian_log=$top/build-package-a/lintian.log
if ! lintian -I --pedantic --fail-on error,warning "$a" >"$lintian_log" 2>&1; then
  cat "$lintian_log" >&2
  echo "check-package: lintian failed" >&2
  exit 1
fi
if grep -q 'hardening-' "$lintian_log"; then
  grep 'hardening-' "$lintian_log" >&2
  echo "check-package: lintian names a missing hardening feature" >&2
  exit 1
fi
echo "lintian: no error or warning ($(grep -c '^I: ' "$lintian_log" || true) info tags)"

tree=$top/build-package-a/unpacked
rm -rf "$tree"
dpkg-deb -x "$a" "$tree"
programs=$(find "$tree" -type f -perm -u+x -exec sh -c 'head -c 4 "$1" | grep -q ELF' sh {} \; -print | sort)
[ -n "$programs" ] || { echo "check-package: no program in the package" >&2; exit 1; }
# shellcheck disable=SC2086
hardening-check --nocfprotection --quiet $programs
echo "hardening-check: $(echo "$programs" | wc -l) programs hardened"
