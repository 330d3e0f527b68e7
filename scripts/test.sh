#!/usr/bin/env bash
# Builds the kit and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
VELKOR_WERROR=ON scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The commands the guides show, run as written.
scripts/check-docs.sh
# The Windows cross build, run under Wine against the Linux build.
scripts/windows.sh
# The whole suite again under ASan and UBSan, then bounded fuzzing.
scripts/sanitize.sh
scripts/fuzz.sh
