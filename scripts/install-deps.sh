#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing.
set -eu

packages="cmake ninja-build g++ clang libclang-rt-14-dev clang-format libgtest-dev libbenchmark-dev tmux less libcli11-dev libcsv-dev libsimdjson-dev libfmt-dev pkg-config libcairo2-dev libfontconfig-dev fonts-dejavu-core poppler-utils dpkg-dev file lintian devscripts"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "Please install as root:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
