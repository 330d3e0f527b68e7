#!/usr/bin/env bash
# Passes when the MEX file given exports exactly one symbol: mexFunction.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort -u)
if [[ "$exports" != "mexFunction" ]]; then
  echo "$1 exports:"
  echo "$exports"
  exit 1
fi
