#!/usr/bin/env bash
# Builds the kit and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
VELKOR_WERROR=ON scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The GHDL card once more on the llvm backend (Debian's GHDL_BACKEND switch).
GHDL_BACKEND=llvm ctest --test-dir build --output-on-failure -j"$(nproc)" -R '^ghdlcard\.'
# The whole suite again under ASan and UBSan, then bounded fuzzing.
scripts/sanitize.sh
scripts/fuzz.sh
