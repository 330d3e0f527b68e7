# Shared by the GHDL checks; sourced, not run.
#
# Options:
#   --ghdl PATH       the ghdl executable
#   --mexrun PATH     the MEX runner        (where shellgen is run)
#   --shellgen PATH   shellgen.mexa64       (where shellgen is run)
#   --lib DIR         compiled unisim libraries, one folder per VHDL standard
#   --scratch DIR     work folder of this check, emptied first
# Whatever follows the options is left in ARGS.

set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
models="$here/../../hdl/unisim"
# Entity files of the primitive models, in analysis order.
model_files=(iobuf bufg ibufg ibufds dcm fddrrse oddr null_pair)
# Standards every wrapper is analysed under.
standards=(93 08)

GHDL= MEXRUN= SHELLGEN= LIB= SCRATCH=
ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ghdl) GHDL=$2; shift 2 ;;
    --mexrun) MEXRUN=$2; shift 2 ;;
    --shellgen) SHELLGEN=$2; shift 2 ;;
    --lib) LIB=$2; shift 2 ;;
    --scratch) SCRATCH=$2; shift 2 ;;
    *) ARGS+=("$1"); shift ;;
  esac
done

die() {
  echo "error: $*" >&2
  exit 2
}

[ -n "$GHDL" ] || die "--ghdl missing"
[ -n "$LIB" ] || die "--lib missing"
[ -n "$SCRATCH" ] || die "--scratch missing"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"

# Writes <name>_cw.vhd in the current folder: a design entity in SysGen's
# form with a stub architecture. Ports are given as name:mode[:width], e.g.
# clk:in or gateway_in:in:8, or name:mode:high-low for a vector that does not
# start at bit 0 (x:out:11-4); a "~" in the name is written as a space.
# Without ports the entity has no port clause.
write_design() {
  local name=$1
  shift
  local n=$# k=0 port pname mode width type sep
  {
    echo "library ieee;"
    echo "use ieee.std_logic_1164.all;"
    echo
    echo "entity ${name}_cw is"
    [ $n -gt 0 ] && echo "  port ("
    for port in "$@"; do
      k=$((k + 1))
      IFS=: read -r pname mode width <<<"$port"
      pname=${pname//\~/ }
      if [[ $width == *-* ]]; then
        type="std_logic_vector(${width%-*} downto ${width#*-})"
      elif [ -n "$width" ]; then
        type="std_logic_vector($((width - 1)) downto 0)"
      else
        type="std_logic"
      fi
      sep=";"
      [ $k -eq $n ] && sep=""
      echo "    ${pname}: ${mode} ${type}${sep}"
    done
    [ $n -gt 0 ] && echo "  );"
    echo "end ${name}_cw;"
    echo
    echo "architecture stub of ${name}_cw is"
    echo "begin"
    echo "end architecture stub;"
  } >"${name}_cw.vhd"
}

# Runs shellgen(board, 'name', period) in the current folder. The builder's
# output goes to shellgen.log; it is shown when the run fails.
run_shellgen() {
  local board=$1 name=$2 period=${3:-10.0}
  [ -n "$MEXRUN" ] || die "--mexrun missing"
  [ -n "$SHELLGEN" ] || die "--shellgen missing"
  if ! "$MEXRUN" -p "$(dirname "$SHELLGEN")" "shellgen($board, '$name', $period)" \
      >shellgen.log 2>&1; then
    echo "shellgen($board, '$name', $period) failed in $(pwd):"
    cat shellgen.log
    return 1
  fi
  if [ ! -f "${name}_top.vhd" ]; then
    echo "shellgen($board, '$name', $period) wrote no ${name}_top.vhd:"
    cat shellgen.log
    return 1
  fi
}

# Runs ghdl with the given arguments, output to the file named first; shows
# the output and returns ghdl's status when it fails.
run_ghdl() {
  local log=$1
  shift
  "$GHDL" "$@" >"$log" 2>&1
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "ghdl $* (exit $rc):"
    cat "$log"
  fi
  return $rc
}
