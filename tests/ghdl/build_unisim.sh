#!/usr/bin/env bash
# Compiles the primitive models into library unisim, once per standard, in
# <lib>/<standard>.
source "$(dirname "$0")/common.sh"

for std in "${standards[@]}"; do
  mkdir -p "$LIB/$std"
  rm -f "$LIB/$std"/*.cf
  files=("$models/vcomponents.vhd")
  for f in "${model_files[@]}"; do files+=("$models/$f.vhd"); done
  run_ghdl "$SCRATCH/unisim$std.log" -a --std="$std" --work=unisim --workdir="$LIB/$std" \
    "${files[@]}" || exit 1
done
echo "unisim library compiled for VHDL standards ${standards[*]} in $LIB"
