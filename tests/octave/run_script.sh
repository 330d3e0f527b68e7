#!/usr/bin/env bash
# Runs an Octave test script with a TMPDIR of its own, removed afterwards:
# the scripts make their scratch folders with tempname().
#   run_script.sh OCTAVE_CLI SCRIPT
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch "$1" --no-history --norc --quiet "$2"
