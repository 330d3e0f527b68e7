#!/usr/bin/env bash
# Regenerates docs/boards.md from the board data files, with the catalogue
# tool of the build in ./build (built first if needed).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target catalogue_gen >/dev/null
"$build/shellgen/catalogue_gen" --markdown docs/boards.md shellgen/boards/board{0..6}.toml
echo "docs/boards.md written from shellgen/boards/board0.toml ... board6.toml"
