#!/usr/bin/env bash
# Builds the kit and runs shellgen on the example design (board type 2,
# clock period 8.0 ns) in a copy under build/example/mydesign.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

work=build/example/mydesign
rm -rf "$work"
mkdir -p "$work"
cp examples/mydesign/mydesign_cw.vhd examples/mydesign/mydesign_cw.xcf "$work"
cd "$work"
../../host/mexhost/mexrun -p ../../shellgen "shellgen(2, 'mydesign', 8.0)"
echo
echo "Files written to $(pwd):"
ls -1 mydesign_top*
