#!/usr/bin/env bash
# Builds the kit, runs shellgen on the example design (board type 2, clock
# period 8.0 ns) in a copy under build/example/mydesign, then runs the
# busmodel32 example simulation in a copy under build/example/localbus32.
# The build prints a line per stage; its output is kept in build/setup.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --log build/setup.log
root=$(pwd)
echo
echo "== shellgen(2, 'mydesign', 8.0) in build/example/mydesign =="

work=build/example/mydesign
rm -rf "$work"
mkdir -p "$work"
cp examples/mydesign/mydesign_cw.vhd examples/mydesign/mydesign_cw.xcf "$work"
(
  cd "$work"
  "$root/build/host/mexhost/mexrun" -p "$root/build/shellgen" "shellgen(2, 'mydesign', 8.0)"
  echo
  echo "Files written to $(pwd):"
  ls -1 mydesign_top*
)

echo
echo "== busmodel32 simulation: examples/localbus32/model.toml =="
work=build/example/localbus32
rm -rf "$work"
mkdir -p "$work"
cp examples/localbus32/* "$work"
(
  cd "$work"
  "$root/build/host/simhost/simrun" -p "$root/build/busmodel" -p "$root/build/examples/designs" model.toml
  echo
  echo "Files written to $(pwd):"
  ls -1 out.mat trace.csv trace.vcd
)
