#!/usr/bin/env bash
# Builds the kit and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
setup_log=$(mktemp)
trap 'rm -f "$setup_log"' EXIT
VELKOR_WERROR=ON scripts/setup.sh 2>&1 | tee "$setup_log"
# A make below the build (the Verilator step) that cannot reach the jobserver
# says so; the build must not leave that to the user.
if grep -F "jobserver unavailable" "$setup_log"; then
  echo "FAIL: a build step warns about the make jobserver" >&2
  exit 1
fi
# The suite runs with a private TMPDIR, which it must leave as empty as it found it.
tmp=$(mktemp -d)
TMPDIR=$tmp ctest --test-dir build --output-on-failure -j"$(nproc)"
if [[ -n $(ls -A "$tmp") ]]; then
  echo "The tests left these in TMPDIR ($tmp):" >&2
  ls -A "$tmp" >&2
  exit 1
fi
rmdir "$tmp"
# The GHDL card once more on the llvm backend (Debian's GHDL_BACKEND switch).
GHDL_BACKEND=llvm ctest --test-dir build --output-on-failure -j"$(nproc)" -R '^ghdlcard\.'

# The main-job command: one line per build stage, then the run itself.
VELKOR_WERROR=ON scripts/run-example.sh >"$setup_log"
expected=$'Configuring build/\nBuilding in build/ (log: build/setup.log)\n\n== shellgen(2, \'mydesign\', 8.0) in build/example/mydesign =='
if [[ $(head -n 4 "$setup_log") != "$expected" ]]; then
  echo "FAIL: scripts/run-example.sh does not open with its stages and the run:" >&2
  head -n 10 "$setup_log" >&2
  exit 1
fi

# The commands the guides show, run as written.
scripts/check-docs.sh
# The Windows cross build, run under Wine against the Linux build.
scripts/windows.sh
# Formatting as .clang-format says, and a second compiler with warnings as errors.
scripts/check-format.sh
scripts/clang-build.sh

# The whole suite again under ASan and UBSan, then bounded fuzzing.
scripts/sanitize.sh
scripts/fuzz.sh
