#!/usr/bin/env bash
# Builds the whole kit once more with clang, warnings as errors, into
# build-clang: a second compiler finds what GCC's warnings miss.
# CLANG_BUILD_DIR changes the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${CLANG_BUILD_DIR:-build-clang}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_WERROR=ON \
  >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/clang-build.log" 2>&1 || {
  tail -n 40 "$build/clang-build.log" >&2
  echo "clang-build: the clang build failed; the whole log is $build/clang-build.log" >&2
  exit 1
}
echo "clang-build: clean with clang and -Werror"
