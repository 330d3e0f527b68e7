#!/usr/bin/env bash
# Builds wrappers with shellgen for a table of designs and analyses them with
# GHDL against the unisim models.
#
#   check_wrappers.sh <options> board<N>   designs for board type N, for each
#                                          combination of the bank-usage
#                                          flags, that must give legal VHDL
#   check_wrappers.sh <options> illegal    designs whose wrappers cannot be
#                                          legal VHDL: the builder must still
#                                          write them, and GHDL must reject
#                                          them for the expected names
#   check_wrappers.sh <options> fixed_ports
#                                          designs without the board ports
#                                          the wrapper reads itself
#   check_wrappers.sh <options> real_form  designs in the form SysGen writes
#   check_wrappers.sh <options> partner_prefix
#                                          names that only begin like a
#                                          tri-state partner stay external
#   check_wrappers.sh <options> example    the example design (board type 2)
#   check_wrappers.sh <options> low_bounds vectors that start above bit 0
source "$(dirname "$0")/common.sh"

[ ${#ARGS[@]} -eq 1 ] || die "one group expected"
group=${ARGS[0]}
failures=()

fail() {
  failures+=("$1")
  echo "FAIL $1"
}

# ---------------------------------------------------------------------------
# Legal wrappers.

# Analyses <name>_cw.vhd and <name>_top.vhd under each standard, then
# elaborates the wrapper under VHDL-2008, whose default binding finds an
# entity in the library of the component's declaration; the models are
# analysed into the wrapper's library for that.
analyse_legal() {
  local name=$1 std files f
  files=()
  for f in "${model_files[@]}"; do files+=("$models/$f.vhd"); done
  for std in "${standards[@]}"; do
    mkdir -p "work$std"
    run_ghdl "analyse$std.log" -a --std="$std" --workdir="work$std" -P"$LIB/$std" \
      "${files[@]}" "${name}_cw.vhd" "${name}_top.vhd" || return 1
  done
  run_ghdl elaborate.log --elab-run --std=08 --workdir=work08 -P"$LIB/08" -Werror=binding \
    "${name}_top" --no-run
}

# Markers: +x requires, -x forbids a wrapper line that starts with the
# label or signal x followed by ":" or "<=", to show which board blocks the
# bank-usage flags switched on.
check_markers() {
  local file=$1 marker token bad=0
  shift
  for marker in "$@"; do
    token=${marker:1}
    if grep -qE "^[[:space:]]*${token}[[:space:]]*(:|<=)" "$file"; then
      [ "${marker:0:1}" = "-" ] && echo "$file has $token" && bad=1
    else
      [ "${marker:0:1}" = "+" ] && echo "$file lacks $token" && bad=1
    fi
  done
  return $bad
}

# Each name must have been added with its notice, as a board port the
# wrapper's own statements read; and no warning says the wrapper cannot compile.
check_notices() {
  local n bad=0
  for n in "$@"; do
    if ! grep -qxF "Adding board port $n, which the wrapper reads" shellgen.log; then
      echo "no notice for the added board port $n"
      bad=1
    fi
  done
  if grep -q "will not compile" shellgen.log; then
    grep "will not compile" shellgen.log
    bad=1
  fi
  return $bad
}

# legal <board> <name> <port or marker>...: the design's wrapper must be
# legal VHDL. Markers as for check_markers, and =x for a board port x that
# the builder must add.
legal() {
  local board=$1 name=$2 arg
  shift 2
  local dir="$SCRATCH/$name" ports=() markers=() added=()
  for arg in "$@"; do
    case "$arg" in
      [+-]*) markers+=("$arg") ;;
      =*) added+=("${arg:1}") ;;
      *) ports+=("$arg") ;;
    esac
  done
  mkdir -p "$dir"
  if (cd "$dir" && write_design "$name" "${ports[@]}" && run_shellgen "$board" "$name" &&
      check_markers "${name}_top.vhd" "${markers[@]}" && check_notices "${added[@]}" &&
      analyse_legal "$name"); then
    echo "ok   $name (board type $board)"
  else
    fail "$name (board type $board): wrapper in $dir/${name}_top.vhd"
  fi
}

# Port groups. Widths are the board catalogue's; triples are name_o/_i/_t.
triple() { echo "$1_o:out${2:+:$2} $1_i:in${2:+:$2} $1_t:out${2:+:$2}"; }

common="clk:in ce:in ce_clr:in sstep_clk:out sstep_clk_sel:out usr_lclk:in usr_mclk:in"
common+=" lreset_l:in"
# User tri-state triples (vector and scalar, members in varying order) and
# external user ports.
user="$(triple io 8) sc_t:out sc_o:out sc_i:in gateway_in:in:8 gateway_out:out"
user+=" $(triple gpio 16) $(triple one 1)"

bus32="lclk:in $(triple ld 32) la:in:24 lbe_l:in:4 lads_l:in lblast_l:in lbterm_l:out"
bus32+=" ldack_l:in:2 ldreq_l:out:2 lready_l:out lwrite:in fholda:in"
bus64="lclk:in $(triple lad 64) lbe_l:in:8 lads_l:in lblast_l:in lbterm_l:out"
bus64+=" ldack_l:in:2 ldreq_l:out:2 lready_l:out lwrite:in fholda:in"
lad32="$(triple lad32 32) lbe4_l:in:4"
bus6="$(triple lad 64) lbe_l:in:8 lads_l:in lblast_l:in lbterm_l:out ldack_l:in:2"
bus6+=" ldreq_l:out:2 lready_l:out lwrite:in fholda:in lclk:in"

# ddr32 <prefix>: a 32-bit DDR bank's ports without its clocks.
ddr32() {
  echo "$(triple "$1_dq" 32) $1_ad:out:13 $1_dm:out:4 $1_ba:out:2 $1_rasb:out $1_casb:out" \
    "$1_web:out $(triple "$1_dqs" 4) $1_csb:out $1_cke:out"
}
ddr64() {
  echo "$(triple "$1_dq" 64) $1_ad:out:13 $1_dm:out:8 $1_ba:out:2 $1_rasb:out $1_casb:out" \
    "$1_web:out $(triple "$1_dqs" 8) $1_csb:out:4 $1_cke:out:2"
}
# Internal signals of a bank: the wrapper declares them while the bank is in use.
ddr_int="ddr_clk90:in ddr_clk180:in ddr_clk270:in ddr_rclk90:in ddr_rclk270:in"
b2_ssram_int=""
for k in 0 1 2 3; do
  b2_ssram_int+=" r${k}_clk0:in r${k}_clk90:in r${k}_clk180:in r${k}_clk270:in r${k}_rst:in"
done
b2_ddr_int="ddr1_clk90:in ddr1_clk180:in ddr1_clk270:in ddr1_rst:in"
b2_ddr_int+=" ddr2_clk90:in ddr2_clk180:in ddr2_clk270:in ddr2_rst:in"
b5_ssram_int="r0_clk90:in r0_clk180:in r0_clk270:in r0_rst:in"
b5_ddr_int=""
for k in 0 1 2 3; do
  b5_ddr_int+=" b${k}_clk90:in b${k}_clk180:in b${k}_clk270:in b${k}_rst:in"
done

board0() {
  local ssram="ra0:out:20 $(triple rd0 32) rc0:out:9 ra5:out:20 rd5_i:in:32 rc5:out:9"
  local ddr="$(triple ddr_dq 64) ddr_ad:out:13 ddr_dm:out:8 ddr_ba:out:2 ddr_rasb:out"
  ddr+=" ddr_casb:out ddr_web:out $(triple ddr_dqs 8) ddr_csb:out ddr_cke:out $ddr_int"
  legal 0 b0_plain $common $bus32 $user -dcm1 -dcm3
  legal 0 b0_ssram $common $bus32 $ssram $user +dcm1 +dcm2 -dcm3
  legal 0 b0_ddr $common $bus32 $user $ddr -dcm1 +dcm3 +gen_ddr_clk_fdd
  legal 0 b0_ssram_ddr $common $bus32 $ssram $ddr $user +dcm1 +dcm2 +dcm3
  legal 0 b0_minimal clk:in lclk:in lreset_l:in la:in:24
  # One member of a board triple is enough to claim it.
  legal 0 b0_one_member clk:in lclk:in lreset_l:in la:in:24 ld_i:in:32 rd0_o:out:32
  # Design ports named like the clocks the wrapper adds anyway.
  legal 0 b0_board_clocks $common lclk:in la:in:24 mclk:in ramclko:out:2 ramclki:in:2 \
    ddr_clk:out:4 ddr_clkb:out:4 ra0:out:20 ddr_ad:out:13
}

board1() {
  local ssram="ra0:out:20 $(triple rd0 64) rc0:out:15"
  local ddr="$(ddr32 ddr) $ddr_int"
  legal 1 b1_plain $common $bus64 $user -dcm1 -dcm2
  legal 1 b1_ssram $common $bus64 $ssram $user +dcm1 -dcm2
  legal 1 b1_ddr $common $bus64 $lad32 $ddr $user -dcm1 +dcm2 +ddr_clki
  legal 1 b1_ssram_ddr $common $bus64 $lad32 $ssram $ddr $user la:in:24 +dcm1 +dcm2
  legal 1 b1_minimal clk:in lclk:in lreset_l:in
  legal 1 b1_board_clocks $common lclk:in mclk:in ramclko:out:1 ramclki:in:1 ddr_clk:out \
    ddr_clk_fb:in ddr_clkb:out rd0_i:in:64 ddr_ad:out:13
}

board2() {
  local ssram="ra0:out:22 $(triple rd0 32) rc0:out:11 ra3:out:22 $(triple rd3 32) $b2_ssram_int"
  local ddr1="$(ddr32 ddr1)" ddr2="$(ddr32 ddr2) ddr2_clk_fb:in"
  legal 2 b2_plain $common $bus64 $user -r0_clk0 -dcm2
  legal 2 b2_ssram $common $bus64 $ssram $user +r0_clk0 +r3_rst -dcm2
  legal 2 b2_ddr1 $common $bus64 $ddr1 $b2_ddr_int $user -r0_clk0 +dcm2 +ddr2_clki
  legal 2 b2_ddr2 $common $bus64 $lad32 $ddr2 $b2_ddr_int $user -r0_clk0 +dcm2 +ddr1_clki
  legal 2 b2_ddr12 $common $bus64 $ddr1 $ddr2 $b2_ddr_int $user -r0_clk0 +dcm2
  legal 2 b2_ssram_ddr1 $common $bus64 $ssram $ddr1 $b2_ddr_int $user +r0_clk0 +dcm2
  legal 2 b2_ssram_ddr2 $common $bus64 $ssram $ddr2 $b2_ddr_int $user +r0_clk0 +dcm2
  legal 2 b2_ssram_ddr12 $common $bus64 $lad32 $ssram $ddr1 $ddr2 $b2_ddr_int $user \
    +r0_clk0 +dcm2
  legal 2 b2_minimal clk:in lclk:in lreset_l:in
  legal 2 b2_board_clocks $common lclk:in mclk:in ddr1_clk:out ddr1_clk_fb:in ddr1_clkb:out \
    ddr2_clk:out ddr2_clkb:out ddr2_ad:out:13
}

board3() {
  local ssram="ra0:out:21 $(triple rd0 32) rc0:out:8 ra5:out:21 $(triple rd5 32) rc5:out:8"
  local int="r0_clk:in r1_clk:in r2_clk:in r3_clk:in r4_clk:in r5_clk:in"
  legal 3 b3_plain $common $bus32 $int $user +mclk_buf0 -dcm1
  legal 3 b3_ssram $common $bus32 $ssram $int $user +dcm1 +ramclk_oddr +r5_clk
  legal 3 b3_minimal clk:in lclk:in lreset_l:in la:in:24
  legal 3 b3_board_clocks $common lclk:in la:in:24 mclk_p:in mclk_n:in ramclko:out:6 \
    ramclki:in:6 ra0:out:21
}

board4() {
  local ssram="ra0:out:21 $(triple rd0 32) rc0:out:8 ra3:out:21 $(triple rd3 32) rc3:out:8"
  local int="r0_clk:in r1_clk:in r2_clk:in r3_clk:in"
  legal 4 b4_plain $common $bus32 $int $user +mclk_buf0 -dcm1
  legal 4 b4_ssram $common $bus32 $ssram $int $user +dcm1 +ramclk_oddr +r5_clk
  legal 4 b4_minimal clk:in lclk:in lreset_l:in la:in:24
}

board5() {
  local ssram="ra0:out:22 $(triple rd0 32) rc0:out:11 $b5_ssram_int"
  local ddr="$(ddr64 b0) $(ddr64 b3) $b5_ddr_int"
  legal 5 b5_plain $common $bus64 $user -r0_rst -b0_rst
  legal 5 b5_ssram $common $bus64 $ssram $user +r0_rst -b0_rst
  legal 5 b5_ddr $common $bus64 $lad32 $ddr $user -r0_rst +b0_rst +ddr3_clki2
  legal 5 b5_ssram_ddr $common $bus64 $ssram $ddr $user +r0_rst +b3_rst
  legal 5 b5_shutdown_only clk:in lclk:in lreset_l:in shdnb_l:out +shdna_l
  legal 5 b5_minimal clk:in lclk:in lreset_l:in
  legal 5 b5_board_clocks $common lclk:in mclk:in b0_clk0:out:2 b3_clk2:out:2 shdna_l:out \
    b1_ad:out:13
}

board6() {
  local ddr="$(ddr32 ddr1) $(ddr32 ddr2)"
  legal 6 b6_plain $common $bus6 $user
  legal 6 b6_lad32 $common $bus6 $lad32 $user
  legal 6 b6_ddr_ports $common $bus6 $lad32 $ddr $user
  legal 6 b6_minimal clk:in lreset_l:in
  legal 6 b6_board_clocks $common lclk_pin:in pcie_tx_p:out:8 rear_rx_n:in:4 ddr1_ad:out:13
}

example() {
  local dir="$SCRATCH/mydesign" src="$here/../../examples/mydesign"
  mkdir -p "$dir"
  cp "$src"/mydesign_cw.* "$dir"
  if (cd "$dir" && run_shellgen 2 mydesign 8.0 && analyse_legal mydesign); then
    echo "ok   examples/mydesign (board type 2)"
  else
    fail "examples/mydesign (board type 2): wrapper in $dir/mydesign_top.vhd"
  fi
}

# ---------------------------------------------------------------------------
# Wrappers that cannot be legal VHDL.

# The statement that must read an undeclared name: the fixed statements for
# lreset_l, lclk and la, otherwise the design instance's association.
reference_ok() {
  local text=$1 name=$2
  case "$name" in
    lreset_l) [ "$text" = "  rst <= not lreset_l;" ] ;;
    lclk) [ "$text" = "  usr_lclk <= lclk;" ] ;;
    la) [ "$text" = '  la24 <= la & "00";' ] ;;
    *) [ "$text" = "      $name => $name," ] || [ "$text" = "      $name => $name);" ] ;;
  esac
}

# Analyses <name>_top.vhd, which must fail; prints the diagnostics to
# diagnostics.log as "line:col: message".
analyse_illegal() {
  local name=$1
  mkdir -p work93
  if "$GHDL" -a --std=93 --workdir=work93 -P"$LIB/93" "${name}_top.vhd" >ghdl.log 2>&1; then
    echo "ghdl accepted ${name}_top.vhd"
    return 1
  fi
  sed -n -E "s/^${name}_top\.vhd:([0-9]+:[0-9]+): (.*)$/\1: \2/p" ghdl.log >diagnostics.log
}

complete_wrapper() {
  if [ "$(tail -n 1 "$1")" != "end mixed;" ]; then
    echo "$1 does not end in \"end mixed;\""
    return 1
  fi
}

# Each design port named must have been warned about, before GHDL saw the
# wrapper.
warned() {
  local n bad=0
  for n in $1; do
    if ! grep -qiE "^Warning: (Design|Wrapper) port $n .*will not compile" shellgen.log; then
      echo "no warning that $n keeps the wrapper from compiling"
      bad=1
    fi
  done
  return $bad
}

# expect_illegal <check> <board> <name> "<expected>" "<warned>" <port>...:
# the builder writes a complete wrapper for the design with a warning for
# each port of <warned>, GHDL rejects it, and <check> <name> "<expected>"
# accepts GHDL's diagnostics.
expect_illegal() {
  local check=$1 board=$2 name=$3 expected=$4 warn=$5
  shift 5
  local dir="$SCRATCH/$name"
  mkdir -p "$dir"
  if (cd "$dir" && write_design "$name" "$@" && run_shellgen "$board" "$name" &&
      complete_wrapper "${name}_top.vhd" && warned "$warn" && analyse_illegal "$name" &&
      "$check" "$name" "$expected"); then
    echo "ok   $name (board type $board): $check $expected"
  else
    echo "shellgen said:"
    cat "$dir/shellgen.log" 2>/dev/null
    echo "GHDL said:"
    cat "$dir/ghdl.log" 2>/dev/null
    fail "$name (board type $board): wrapper in $dir/${name}_top.vhd"
  fi
}

# Every error is "no declaration for" one of the expected names, each of
# them is reported, and each report points at the statement that reads it.
undeclared_names() {
  local name=$1 expected=$2 loc message line reported="" bad=0 want text
  while IFS= read -r entry; do
    loc=${entry%%: *}
    message=${entry#*: }
    line=${loc%%:*}
    if [[ $message =~ ^no\ declaration\ for\ \"([A-Za-z0-9_]+)\"$ ]]; then
      want=${BASH_REMATCH[1]}
      text=$(sed -n "${line}p" "${name}_top.vhd")
      if ! reference_ok "$text" "$want"; then
        echo "line $line reads \"$want\" in an unexpected statement: $text"
        bad=1
      fi
      reported+=" $want"
    else
      echo "unexpected diagnostic at $loc: $message"
      bad=1
    fi
  done <diagnostics.log
  reported=$(tr ' ' '\n' <<<"$reported" | sed '/^$/d' | sort -u | tr '\n' ' ')
  want=$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | sort -u | tr '\n' ' ')
  if [ "$reported" != "$want" ]; then
    echo "undeclared names reported: ${reported:-none}; expected: $want"
    bad=1
  fi
  return $bad
}

# Each expected name is reported as declared twice.
names_declared_twice() {
  local n bad=0
  for n in $2; do
    if ! grep -qiF ": identifier \"$n\" already used for a declaration" diagnostics.log; then
      echo "\"$n\" not reported as declared twice"
      bad=1
    fi
  done
  return $bad
}

# The expected message (a fixed text) is among the diagnostics.
message() {
  grep -qF ": $2" diagnostics.log || {
    echo "not reported: $2"
    return 1
  }
}

# The expected names are also the ones warned about.
undeclared() { expect_illegal undeclared_names "$1" "$2" "$3" "$3" "${@:4}"; }
redeclared() { expect_illegal names_declared_twice "$1" "$2" "$3" "$3" "${@:4}"; }
# rejected <board> <name> "<message>" <warned port> <port>...
rejected() { expect_illegal message "$@"; }

illegal() {
  # Internal signals of a bank that is not in use.
  local names
  names="ddr_clk90 ddr_clk180 ddr_clk270 ddr_rclk90 ddr_rclk270"
  undeclared 0 b0_ddr_signals_no_ddr "$names" $common lclk:in la:in:24 ra0:out:20 \
    $ddr_int gateway_out:out
  undeclared 1 b1_ddr_signals_no_ddr "$names" $common lclk:in ra0:out:20 $ddr_int \
    gateway_out:out
  names="ddr1_clk90 ddr1_clk180 ddr1_clk270 ddr1_rst ddr2_clk90 ddr2_clk180 ddr2_clk270"
  names+=" ddr2_rst"
  undeclared 2 b2_ddr_signals_no_ddr "$names" $common lclk:in ra0:out:22 $b2_ddr_int \
    gateway_out:out
  names=$(echo ${b2_ssram_int//:in/})
  undeclared 2 b2_ssram_signals_no_ssram "$names" $common lclk:in ddr2_ad:out:13 \
    $b2_ssram_int gateway_out:out
  names=$(echo ${b5_ssram_int//:in/})
  undeclared 5 b5_ssram_signals_no_ssram "$names" $common lclk:in b0_ad:out:13 \
    $b5_ssram_int gateway_out:out
  names=$(echo ${b5_ddr_int//:in/})
  undeclared 5 b5_ddr_signals_no_ddr "$names" $common lclk:in ra0:out:22 $b5_ddr_int \
    gateway_out:out

  # A design port that the board does not take over enters the wrapper entity
  # under its own name; where the wrapper declares that name itself, the
  # name is declared twice.
  redeclared 0 b0_common_names "ce_1 clk_1 clkb clk0 clk90 clk180 clk270 clk90g rst locked" \
    clk:in lclk:in lreset_l:in la:in:24 ce_1:in clk_1:in clkb:in clk0:in clk90:in \
    clk180:in clk270:in clk90g:in rst:in locked:in
  redeclared 1 b1_more_common_names "clk180g clk270g sstep_reg sstep_reg2" clk:in lclk:in \
    lreset_l:in clk180g:in clk270g:in sstep_reg:in sstep_reg2:in
  redeclared 0 b0_la24 "la24" clk:in lclk:in lreset_l:in la:in:24 la24:in:24
  redeclared 0 b0_ddr_names "ddr_clk_fb ddr_rclk0 ddr_rclk0_l ddr_clk_out" clk:in lclk:in \
    lreset_l:in la:in:24 ddr_ad:out:13 ddr_clk_fb:in ddr_rclk0:in ddr_rclk0_l:in \
    ddr_clk_out:in:4
  redeclared 1 b1_ddr_names "ddr_rclk0 ddr_rclk90_l" clk:in lclk:in lreset_l:in \
    ddr_ad:out:13 ddr_rclk0:in ddr_rclk90_l:in
  redeclared 2 b2_ddr_names "locked1 ddr1_rclk0 ddr1_rclk0_l" clk:in lclk:in lreset_l:in \
    ddr1_ad:out:13 locked1:in ddr1_rclk0:in ddr1_rclk0_l:in
  redeclared 3 b3_names "mclk la24 rclk0 ramclk_ibufg" clk:in lclk:in lreset_l:in la:in:24 \
    mclk:in la24:in:24 rclk0:in ramclk_ibufg:in
  redeclared 4 b4_bank_clocks "r4_clk r5_clk" clk:in lclk:in lreset_l:in la:in:24 r4_clk:in \
    r5_clk:in
  redeclared 5 b5_locked1 "locked1" clk:in lclk:in lreset_l:in b0_ad:out:13 locked1:in
  redeclared 6 b6_names "lclk0 grefclk_in box_type" clk:in lreset_l:in lclk0:in \
    grefclk_in:in box_type:in
  # Component names and statement labels.
  redeclared 0 b0_labels "dcm0 bufg_clk sysgen_module0 iobuf_sc dcm" clk:in lclk:in \
    lreset_l:in la:in:24 dcm0:in bufg_clk:in sysgen_module0:in $(triple sc) iobuf_sc:in dcm:in
  # Names are matched case-sensitively and whole, VHDL names are not: a port
  # written CE, or clk with a space before its colon, is an external port
  # that VHDL reads as the wrapper's own ce or clk.
  redeclared 2 b2_upper_case "ce" clk:in lclk:in lreset_l:in CE:in
  # A port named like a tri-state port beside a member of its triple, and a
  # user tri-state port named like a board clock the wrapper adds.
  redeclared 0 b0_ld_and_triple "ld" clk:in lclk:in lreset_l:in la:in:24 ld:in:32 ld_o:out:32
  redeclared 1 b1_io_and_triple "io" clk:in lclk:in lreset_l:in io:in:8 $(triple io 8)
  redeclared 2 b2_mclk_triple "mclk" clk:in lclk:in lreset_l:in $(triple mclk)

  # Ports named like the types the wrapper's declarations use: every board's
  # std_logic and std_logic_vector, the ODDR and IBUFDS types of board types
  # 3 and 4, the DCM generics' integer and the attribute's string on 6.
  local type_mark="a type mark must denote a type or a subtype"
  rejected 0 b0_std_logic_vector "$type_mark" std_logic_vector clk:in lclk:in lreset_l:in \
    la:in:24 std_logic_vector:out
  rejected 2 b2_std_logic 'port "std_logic" is not visible here' std_logic clk:in lclk:in \
    lreset_l:in std_logic:in
  rejected 6 b6_integer "$type_mark" integer clk:in lreset_l:in integer:out
  rejected 6 b6_string "$type_mark" string clk:in lreset_l:in string:out
  rejected 3 b3_std_ulogic "$type_mark" std_ulogic clk:in lclk:in lreset_l:in la:in:24 \
    std_ulogic:out
  rejected 4 b4_bit "$type_mark" bit clk:in lclk:in lreset_l:in la:in:24 bit:in
  # A vector tri-state port named like its buffers' loop index.
  rejected 5 b5_tristate_named_i "type of prefix is not an array" i clk:in lclk:in lreset_l:in \
    $(triple i 4)

  # A claimed board port keeps the board's width and mode, whatever the
  # design declares. (An input formal on an output port is VHDL-93's error;
  # VHDL-2008 lets output ports be read.)
  rejected 0 b0_la_width "actual constraints don't match formal ones" la clk:in lclk:in \
    lreset_l:in la:in:22
  rejected 1 b1_ra0_width "actual constraints don't match formal ones" ra0 clk:in lclk:in \
    lreset_l:in ra0:out:16
  rejected 2 b2_output_as_input \
    'cannot associate in signal interface "lbterm_l" with actual port of mode out' lbterm_l \
    clk:in lclk:in lreset_l:in lbterm_l:in
  rejected 5 b5_input_as_output \
    'cannot associate out signal interface "lwrite" with actual port of mode in' lwrite clk:in \
    lclk:in lreset_l:in lwrite:out
  rejected 0 b0_tristate_member_width "actual constraints don't match formal ones" rd0_i \
    clk:in lclk:in lreset_l:in la:in:24 rd0_o:out:32 rd0_i:in:16
}

# ---------------------------------------------------------------------------
# The board ports the wrapper's own statements read: lreset_l on every board
# type, lclk on 0 to 5, la on 0, 3 and 4. A design without them gets them
# added, and its wrapper compiles.
fixed_ports() {
  local b added
  for b in 0 1 2 3 4 5 6; do
    added="=lreset_l"
    [ $b -ne 6 ] && added+=" =lclk"
    case $b in 0 | 3 | 4) added+=" =la" ;; esac
    legal $b "b${b}_no_local_bus" clk:in ce:in gateway_in:in:8 gateway_out:out $added
    legal $b "b${b}_no_ports" $added
  done
  legal 0 b0_only_la_missing clk:in lclk:in lreset_l:in =la +la24
  # clk with a space before its colon is the internal signal clk.
  legal 1 b1_space_before_colon clk~:in ce:in lclk:in lreset_l:in
}

# write_real_design <name>: <name>_cw.vhd in the form SysGen gives it:
# helper entities first, no local bus, default values, a second clock pair,
# a commented-out port, and legal spellings that SysGen itself does not use.
write_real_design() {
  local name=$1
  cat >"${name}_cw.vhd" <<EOF
library IEEE;
use IEEE.std_logic_1164.all;

entity xlclockdriver is
  generic (period: integer := 2);
  port (sysclk: in std_logic; sysce: in std_logic; clk: out std_logic; ce: out std_logic);
end xlclockdriver;

architecture behavior of xlclockdriver is
begin
  clk <= sysclk;
  ce <= sysce;
end behavior;

library IEEE;
use IEEE.std_logic_1164.all;

  ENTITY ${name}_cw IS
  port (ce: in std_logic := '1';
    ce_clr: in std_logic := '0';
    clk: in std_logic; -- clock period = 10.0 ns (100.0 Mhz)
    gateway_in : in std_logic_vector (7 downto 0);
    -- spare: out std_logic;
    GATEWAY_OUT: OUT STD_LOGIC_VECTOR(7 DOWNTO 4);
    bus_io:inout std_logic_vector(3 downto 0);
    xps_ce: in std_logic := '1';
	xps_clk: in std_logic
  );
end entity ${name}_cw;

architecture structural of ${name}_cw is
  signal internal: std_logic;
begin
  driver: entity work.xlclockdriver port map (sysclk => xps_clk, sysce => xps_ce, clk => internal);
  GATEWAY_OUT <= gateway_in(3 downto 0);
  bus_io <= (others => 'Z');
end structural;
EOF
}

real_form() {
  local b name dir
  for b in 0 1 2 3 4 5 6; do
    name="b${b}_real_form"
    dir="$SCRATCH/$name"
    mkdir -p "$dir"
    if (cd "$dir" && write_real_design "$name" && run_shellgen "$b" "$name" &&
        check_notices lreset_l && check_markers "${name}_top.vhd" +sysgen_module0 &&
        grep -qF "    GATEWAY_OUT : out std_logic_vector(7 downto 4);" "${name}_top.vhd" &&
        grep -qF "    bus_io : inout std_logic_vector(3 downto 0);" "${name}_top.vhd" &&
        ! grep -q "spare" "${name}_top.vhd" && analyse_legal "$name"); then
      echo "ok   $name (board type $b)"
    else
      fail "$name (board type $b): wrapper in $dir/${name}_top.vhd"
    fi
  done
}

# Tri-state partners are the stem and exactly one of _o, _i, _t: x_input is
# an external user port of its own beside x_t and x_o, so the wrapper is
# legal and declares no x_i.
partner_prefix() {
  legal 3 b3_partner_prefix clk:in lclk:in lreset_l:in la:in:24 x_t:out:4 x_o:out:4 \
    x_input:in:4 +x_input +x_t -gen_x
  legal 1 b1_partner_prefix clk:in lclk:in lreset_l:in data_t:out:8 data_i:in:8 \
    data_output:out:8 +data_output +data_t -gen_data
}

# Vectors that do not start at bit 0: a tri-state port keeps its triple's
# bounds, and its buffers loop over them, so the wrapper elaborates.
low_bounds() {
  legal 1 b1_tristate_low_bound clk:in lclk:in lreset_l:in x_o:out:11-4 x_i:in:11-4 \
    x_t:out:11-4 s_o:out:7-7 s_i:in:7-7 s_t:out:7-7 +gen_x +gen_s
  legal 0 b0_tristate_low_bound clk:in lclk:in lreset_l:in la:in:24 io_t:out:40-9 \
    io_o:out:40-9 io_i:in:40-9 din:in:5-2 +gen_io
}

case "$group" in
  board[0-6]) "$group" ;;
  low_bounds) low_bounds ;;
  example) example ;;
  illegal) illegal ;;
  fixed_ports) fixed_ports ;;
  real_form) real_form ;;
  partner_prefix) partner_prefix ;;
  *) die "unknown group $group" ;;
esac

if [ ${#failures[@]} -gt 0 ]; then
  echo
  echo "${#failures[@]} case(s) failed:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "all cases passed"
