#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing.
set -eu

packages="cmake ninja-build g++ clang libclang-rt-14-dev clang-format libgtest-dev libbenchmark-dev tmux less libcli11-dev libcsv-dev libsimdjson-dev libfmt-dev libzip-dev libexpat1-dev pkg-config libcairo2-dev libfontconfig-dev fonts-dejavu-core poppler-utils dpkg-dev file lintian devscripts"
# The spreadsheet program of lohn93's round-trip test (headless).
packages="$packages libreoffice-calc-nogui"
# The arm64 build and its tests (scripts/test-arm64.sh): the cross compiler and qemu-user. Its
# arm64 libraries are downloaded and unpacked by that script, never installed.
packages="$packages g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user"

# A package counts when it is installed for this machine's architecture (or for all): an arm64
# -dev package that replaced the native one does not.
arch=$(dpkg --print-architecture)
missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${db:Status-Abbrev} ${Architecture}\n' "$p" 2>/dev/null | grep -Eq "^ii +($arch|all)$"; then
    missing="$missing $p"
  fi
done
# apt-get download of arm64 packages needs the architecture known to dpkg and apt.
foreign=""
dpkg --print-foreign-architectures | grep -qx arm64 || foreign=arm64
[ -z "$missing" ] && [ -z "$foreign" ] && exit 0

[ -n "$missing" ] && echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "Please install as root:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
[ -n "$foreign" ] && $sudo dpkg --add-architecture "$foreign"
$sudo apt-get update -q
# Bare names install for the native architecture.
# shellcheck disable=SC2086
[ -z "$missing" ] || $sudo apt-get install -y -q --no-install-recommends $missing
