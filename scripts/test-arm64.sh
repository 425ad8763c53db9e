#!/bin/sh
# The arm64 build, tested under qemu-user on an x86 machine:
#   1. Debian's arm64 packages of the libraries the programs and tests link are downloaded
#      (apt-get download, never installed) and unpacked into build-arm64/sysroot, apart from the
#      machine's own libraries, so the native build stays as it is;
#   2. cross-built with g++-aarch64-linux-gnu and cmake/aarch64-linux-gnu.cmake into build-arm64/
#      (Release; the software extended type, as on every target without the x87 format);
#   3. the engine, number text, batch and table print tests run under qemu-aarch64;
#   4. lohn93 for arm64 computes the same 100 000 generated rows as the x86 program
#      (build/dist/lohn93, made first when missing): the output must be the same bytes;
#   5. cpack builds the arm64 package, build-arm64/zebri93_<version>_arm64.deb.
# Needs dpkg --add-architecture arm64 (scripts/install-deps.sh does it) and network access for
# the first download; later runs reuse build-arm64/debs.
#
# No worker threads under qemu: qemu-user 7.2 can spin for ever in an arm64 program that starts
# a std::thread. The sysroot tells the programs they have one core, so lohn93 (also given
# --jobs 1) and the table print run take their paths without workers, which give the same output
# by design; the tests that start threads on purpose are left out here. The threaded paths are
# tested on x86 with the software extended type (build-soft/ in scripts/test.sh).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-arm64
sysroot=$build/sysroot
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

step() { printf '\n== arm64: %s\n' "$*"; }

# What the tested programs and libraries link, with the packages their headers and pkg-config
# files need; the C and C++ runtime for qemu.
runtime="libc6 libstdc++6 libgcc-s1 libfmt9 libsimdjson14 libcsv3 libcairo2 libfontconfig1 libfreetype6
  libpixman-1-0 libpng16-16 zlib1g libxcb1 libxcb-render0 libxcb-shm0 libx11-6 libxext6 libxrender1 libxau6
  libxdmcp6 libbsd0 libmd0 libexpat1 libbrotli1 libbz2-1.0 libzip4 libssl3"
dev="libgtest-dev libfmt-dev libsimdjson-dev libcsv-dev libcairo2-dev libfontconfig-dev libfreetype-dev
  libpixman-1-dev libpng-dev zlib1g-dev libxcb1-dev libxcb-render0-dev libxcb-shm0-dev libx11-dev libxext-dev
  libxrender-dev libxau-dev libxdmcp-dev libexpat1-dev libbrotli-dev libpthread-stubs0-dev libglib2.0-dev
  libffi-dev libpcre2-dev libmount-dev libblkid-dev libselinux1-dev libsepol-dev libzip-dev"
common="x11proto-dev libcli11-dev"  # architecture "all"

step "sysroot (build-arm64/sysroot)"
mkdir -p "$build/debs"
wanted=$(echo $runtime $dev $common)
if [ "$(cat "$build/debs/list" 2>/dev/null)" != "$wanted" ]; then
  rm -rf "$build/debs"/*.deb "$sysroot"
  names=""
  for p in $runtime $dev; do names="$names $p:arm64"; done
  # shellcheck disable=SC2086
  (cd "$build/debs" && apt-get download -q $names $common)
  mkdir -p "$sysroot"
  for deb in "$build/debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # One core, as the programs read it: no worker threads under qemu (see above).
  mkdir -p "$sysroot/sys/devices/system/cpu"
  echo 0 >"$sysroot/sys/devices/system/cpu/online"
  echo "$wanted" >"$build/debs/list"
fi

step "cross build (build-arm64/)"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" \
  -DZEBRI_ARM64_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DZEBRI_WERROR=ON -DZEBRI_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target test_engine test_text test_batch test_tables \
  ZEBRI93 lohn93 prn2pdf installer dist compressed_docs
file "$build/dist/lohn93" | grep -q "ARM aarch64" || { echo "lohn93 is no arm64 program" >&2; exit 1; }

qemu() { qemu-aarch64 -L "$sysroot" "$@"; }

step "tests under qemu-aarch64"
# The batch tests start the built lohn93 through the shell, which runs natively: a wrapper hands
# it to qemu.
mkdir -p "$build/qemu/dist"
printf '#!/bin/sh\nexec qemu-aarch64 -L "%s" "%s" "$@"\n' "$sysroot" "$build/dist/lohn93" >"$build/qemu/dist/lohn93"
chmod +x "$build/qemu/dist/lohn93"
threaded="TableRowsAhead.*:BatchHostile.OutputIsTheSameForAnyNumberOfJobs:BatchProgram.ProgressOnlyOnATerminal"
for t in engine text batch tables; do
  (cd "$build/tests/$t" && ZEBRI_BINARY_DIR="$build/qemu" qemu "./test_$t" --gtest_brief=1 --gtest_filter="-$threaded")
done

step "lohn93: arm64 under qemu against x86, 100 000 rows"
[ -x "$top/build/dist/lohn93" ] || "$top/scripts/build.sh"
"$top/scripts/batch-cases.sh" 100000 >"$build/cases.csv"
for exact in "" --exact; do
  # Status 1: the generated cases have unreachable net wages among them.
  # shellcheck disable=SC2086
  "$top/build/dist/lohn93" --quiet $exact --stamm "$top/dist/Stamm.dat" "$build/cases.csv" \
    >"$build/lohn93-x86.out" 2>"$build/lohn93-x86.err" || [ $? -eq 1 ]
  # shellcheck disable=SC2086
  qemu "$build/dist/lohn93" --jobs 1 --quiet $exact --stamm "$top/dist/Stamm.dat" "$build/cases.csv" \
    >"$build/lohn93-arm64.out" 2>"$build/lohn93-arm64.err" || [ $? -eq 1 ]
  cmp "$build/lohn93-x86.out" "$build/lohn93-arm64.out"
  cmp "$build/lohn93-x86.err" "$build/lohn93-arm64.err"
done
echo "lohn93 on arm64 and x86: the same output for 100 000 rows"

step "package (cpack)"
# dpkg-shlibdeps knows only installed packages, and the arm64 ones are not: the dependencies are
# the runtime packages the programs link, at the versions they were built against.
depends="fonts-dejavu-core"
for p in libc6 libstdc++6 libgcc-s1 libfmt9 libsimdjson14 libcsv3 libcairo2 libfontconfig1 libzip4 libexpat1; do
  v=$(dpkg-deb -f "$(ls "$build/debs/${p}_"*_arm64.deb)" Version)
  depends="$depends, $p (>= ${v%%-*})"
done
cat >"$build/arm64-package.cmake" <<EOF
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "$depends")
EOF
(cd "$build" && rm -f ./*.deb && cpack -G DEB -D CPACK_PROJECT_CONFIG_FILE="$build/arm64-package.cmake" >/dev/null)
deb=$(ls "$build"/*_arm64.deb)
dpkg-deb -I "$deb" | grep -E "Architecture|Depends"
rm -rf "$build/package"
dpkg-deb -x "$deb" "$build/package"
file "$build/package/usr/bin/lohn93" | grep -q "ARM aarch64"
echo "$deb"
step "arm64 passed"
