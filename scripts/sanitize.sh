#!/usr/bin/env bash
# Builds the kit with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan (Debug) and runs the whole test suite there. Any report fails
# the run. SANITIZE_BUILD_DIR changes the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SANITIZE_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELKOR_SANITIZE=address,undefined \
  -DVELKOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
