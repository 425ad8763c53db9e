#!/bin/sh
# Builds everything and runs every test, as CI does:
#   - the formatting check (clang-format);
#   - g++ with warnings as errors (build/, the folder run.sh uses);
#   - g++, Release, with the software extended type forced (build-soft/), and lohn93 of both
#     builds on the same 100 000 rows (byte-identical output);
#   - clang, Release, warnings as errors (build-clang/);
#   - g++ with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/);
#   - g++ with ThreadSanitizer, the tests that run worker threads only (build-tsan/);
#   - the Debian package (scripts/check-package.sh: build-package-a/, build-package-b/);
#   - the arm64 cross build, its tests and lohn93 under qemu-user, the arm64 package
#     (scripts/test-arm64.sh, build-arm64/);
#   - each fuzzer for a fixed time (clang, build-fuzz/).
# `scripts/test.sh --quick` runs the g++ build and its tests only.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=30

"$top/scripts/install-deps.sh"

step() { printf '\n== %s\n' "$*"; }

# configure_and_test DIR [cmake arguments]; CXX chooses the compiler.
configure_and_test() {
  dir=$1
  shift
  cmake -S "$top" -B "$top/$dir" -G Ninja -DZEBRI_WERROR=ON "$@" >/dev/null
  cmake --build "$top/$dir"
  ctest --test-dir "$top/$dir" --output-on-failure -j "$jobs"
}

step "g++, warnings as errors"
"$top/scripts/build.sh" -DZEBRI_WERROR=ON
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"
[ "${1:-}" = "--quick" ] && exit 0

step "formatting"
cd "$top"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

step "g++, software extended type forced, Release (build-soft/)"
CXX=g++ configure_and_test build-soft -DCMAKE_BUILD_TYPE=Release -DZEBRI_SOFT_EXTENDED=ON -DZEBRI_BENCH=OFF
# lohn93 of the hardware build (build/) and of this one on the same 100 000 generated rows, net
# to gross among them: the output must be the same bytes, rounded and exact.
"$top/scripts/batch-cases.sh" 100000 >"$top/build-soft/cases.csv"
for exact in "" --exact; do
  # shellcheck disable=SC2086
  for build in build build-soft; do
    # Status 1: the generated cases have unreachable net wages among them.
    "$top/$build/dist/lohn93" --quiet $exact --stamm "$top/dist/Stamm.dat" "$top/build-soft/cases.csv" \
      >"$top/build-soft/lohn93-$build.out" 2>/dev/null || [ $? -eq 1 ]
  done
  cmp "$top/build-soft/lohn93-build.out" "$top/build-soft/lohn93-build-soft.out"
done
echo "lohn93, x87 and software extended type: the same output for 100 000 rows"

step "clang, Release"
CXX=clang++ configure_and_test build-clang -DCMAKE_BUILD_TYPE=Release -DZEBRI_BENCH=OFF

step "g++, AddressSanitizer and UndefinedBehaviorSanitizer"
CXX=g++ configure_and_test build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEBRI_SANITIZE=ON -DZEBRI_BENCH=OFF

# The tests that run worker threads (table rows ahead, lohn93 --jobs) under ThreadSanitizer: only
# their programs are built, so the step stays short.
step "g++, ThreadSanitizer: table rows ahead and lohn93's jobs"
CXX=g++ cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEBRI_WERROR=ON \
  -DZEBRI_TSAN=ON -DZEBRI_BENCH=OFF >/dev/null
cmake --build "$top/build-tsan" --target test_tables test_batch lohn93
ctest --test-dir "$top/build-tsan" --output-on-failure -j "$jobs" \
  -R '^(TableRowsAhead|PrintTable|BatchHostile|BatchProgram|BatchOutput)\.'

step "Debian package: two builds compared byte for byte, lintian, hardening-check"
"$top/scripts/check-package.sh"

step "arm64: cross build, tests and lohn93 under qemu-user, the arm64 package (build-arm64/)"
"$top/scripts/test-arm64.sh"

step "fuzzers, ${fuzz_seconds} s each"
CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEBRI_WERROR=ON \
  -DZEBRI_FUZZ=ON -DZEBRI_TESTS=OFF -DZEBRI_BENCH=OFF >/dev/null
cmake --build "$top/build-fuzz"
mkdir -p "$top/build-fuzz/findings"
pids=""
for fuzzer in "$top"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    -artifact_prefix="$top/build-fuzz/findings/$name-" >"$top/build-fuzz/findings/$name.log" 2>&1 &
  pids="$pids $!:$name"
done
failed=""
for p in $pids; do
  wait "${p%%:*}" || failed="$failed ${p#*:}"
done
for log in "$top"/build-fuzz/findings/*.log; do
  printf '%s: %s\n' "$(basename "$log" .log)" "$(grep -E '^Done [0-9]+ runs' "$log")"
done
if [ -n "$failed" ]; then
  for f in $failed; do tail -n 40 "$top/build-fuzz/findings/$f.log"; done
  echo "fuzzers failed:$failed" >&2
  exit 1
fi
step "all tests passed"
