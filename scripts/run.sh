#!/bin/sh
# Builds the calculator (only it, its viewer and the distribution files: no tests, no
# benchmarks) and starts it in work/, seeded from the distribution folder; an existing
# work/Stamm.dat is never overwritten.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" --target ZEBRI93 --target list_viewer --target dist
mkdir -p "$top/work"
for f in "$top"/build/dist/*; do
  name=$(basename "$f")
  case "$name" in
    Stamm.dat) [ -e "$top/work/Stamm.dat" ] || [ -e "$top/work/STAMM.DAT" ] || cp "$f" "$top/work/" ;;
    ZEBRI93|installer|lohn93|prn2pdf|LIST) ;;
    *) cp "$f" "$top/work/" ;;
  esac
done
cd "$top/work"
exec "$top/build/dist/ZEBRI93"
