#!/usr/bin/env bash
# Builds the kit and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
VELKOR_WERROR=ON scripts/setup.sh
# The suite runs with a private TMPDIR, which it must leave as empty as it found it.
tmp=$(mktemp -d)
TMPDIR=$tmp ctest --test-dir build --output-on-failure -j"$(nproc)"
if [[ -n $(ls -A "$tmp") ]]; then
  echo "The tests left these in TMPDIR ($tmp):" >&2
  ls -A "$tmp" >&2
  exit 1
fi
rmdir "$tmp"
# The whole suite again under ASan and UBSan, then bounded fuzzing.
scripts/sanitize.sh
scripts/fuzz.sh
