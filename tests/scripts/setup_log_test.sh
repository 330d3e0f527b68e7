#!/usr/bin/env bash
# scripts/setup.sh --log, as the main-job command runs it, on a kit whose
# configure step fails: one line per stage on stdout, and on stderr which
# stage failed with the end of the log, where CMake's own error is.
#   setup_log_test.sh SCRIPTS_DIR
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/scripts"
cp "$1/setup.sh" "$tmp/scripts/"
# Only packages that are installed wherever this runs, so that nothing is installed.
echo "packages=(cmake)" >"$tmp/scripts/packages.sh"
cat >"$tmp/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(broken NONE)
message(FATAL_ERROR "the configure step fails here")
EOF
status=0
(cd "$tmp" && scripts/setup.sh --log build/setup.log >out.txt 2>err.txt) || status=$?
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
((status == 1)) || fail "exit status $status, not 1"
[[ $(cat "$tmp/out.txt") == "Configuring build/" ]] || fail "stdout: $(cat "$tmp/out.txt")"
[[ $(head -n 1 "$tmp/err.txt") == "setup: failed: Configuring build/; the end of build/setup.log:" ]] ||
  fail "stderr: $(cat "$tmp/err.txt")"
grep -qF "the configure step fails here" "$tmp/err.txt" || fail "stderr lacks CMake's error: $(cat "$tmp/err.txt")"
grep -qF "the configure step fails here" "$tmp/build/setup.log" || fail "the log lacks CMake's error"
((failures == 0))
