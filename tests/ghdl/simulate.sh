#!/usr/bin/env bash
# Simulates with GHDL:
#   simulate.sh <options> models     the primitive models' own test bench
#   simulate.sh <options> board<N>   the example design in its board type N
#                                    wrapper (N = 0, 2, 6), built by shellgen
# The run passes when GHDL exits with 0 and the test bench reports that all
# its checks passed; GHDL's output is shown in any case.
source "$(dirname "$0")/common.sh"

[ ${#ARGS[@]} -eq 1 ] || die "one test bench expected"
sim="$here/sim"
status=0

# simulate <top> <file>...: analyses the files and runs <top> under each
# standard.
simulate() {
  local top=$1 std
  shift
  for std in "${standards[@]}"; do
    mkdir -p "$SCRATCH/work$std"
    run_ghdl "$SCRATCH/analyse$std.log" -a --std="$std" --workdir="$SCRATCH/work$std" \
      -P"$LIB/$std" "$@" || return 1
    echo "== VHDL-$std: $top"
    "$GHDL" --elab-run --std="$std" --workdir="$SCRATCH/work$std" -P"$LIB/$std" \
      -Werror=binding "$top" --assert-level=error >"$SCRATCH/run$std.log" 2>&1
    local rc=$?
    cat "$SCRATCH/run$std.log"
    if [ $rc -ne 0 ]; then
      echo "FAIL: ghdl exited with $rc"
      return 1
    fi
    if ! grep -q "all checks passed" "$SCRATCH/run$std.log"; then
      echo "FAIL: the test bench did not report completion"
      return 1
    fi
  done
}

case "${ARGS[0]}" in
  models)
    simulate unisim_tb "$sim/wrapper_checks.vhd" "$sim/unisim_tb.vhd" || status=1
    ;;
  board0 | board2 | board6)
    board=${ARGS[0]#board}
    cp "$sim/mydesign_cw.vhd" "$SCRATCH/"
    if (cd "$SCRATCH" && run_shellgen "$board" mydesign 10.0); then
      simulate "tb_board${board}_cfg" "$SCRATCH/mydesign_cw.vhd" "$SCRATCH/mydesign_top.vhd" \
        "$sim/wrapper_checks.vhd" "$sim/tb_board$board.vhd" || status=1
    else
      status=1
    fi
    [ $status -eq 0 ] || echo "wrapper: $SCRATCH/mydesign_top.vhd"
    ;;
  *) die "unknown test bench ${ARGS[0]}" ;;
esac
exit $status
