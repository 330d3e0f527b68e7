#!/usr/bin/env bash
# Regenerates docs/boards.md (or the file given) from the board data files,
# with the catalogue tool of the build in ./build, built first if needed
# (CATALOGUE_GEN names another). The file is replaced only when the new one
# is complete.
#   scripts/update-boards-doc.sh [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/boards.md}
generator=${CATALOGUE_GEN:-}
if [ -z "$generator" ]; then
  [ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
  cmake --build build --target catalogue_gen >/dev/null
  generator=build/shellgen/catalogue_gen
fi
partial="$output.partial.$$"
trap 'rm -f "$partial"' EXIT
if ! "$generator" --markdown "$partial" shellgen/boards/board{0..6}.toml; then
  echo "update-boards-doc: $output is left as it was" >&2
  exit 1
fi
mv "$partial" "$output"
echo "$output written from shellgen/boards/board0.toml ... board6.toml"
