#!/usr/bin/env bash
# Instructions per step of the kit's hot paths, counted by cachegrind. Counts
# do not vary with the machine's load, so they show a change that times on a
# busy machine hide.
#
#   bench/instructions.sh [BUILD_DIR]     (default: build, a RelWithDebInfo build)
#
# Each path runs twice with different lengths and the difference of the two
# counts is divided by the difference in steps, so process start, model
# loading and compiling drop out:
# - the sramsim model (a table source driving sramsim through the engine) and
#   the bare loop: sramsim_bench's BM_SramsimEngine and BM_BareLoop, one
#   iteration per repetition, 1 and 3 repetitions. An iteration is a whole run
#   of the benchmark's steps, so each run's start and terminate are counted,
#   spread over its 262,144 steps (clearing the 4 MiB image: about 0.5);
# - a chain of 1, 8 and 64 null blocks, busmodel32's DMA round trip through
#   dmaloop, and boardlink (four inputs, four outputs, single-step) on the
#   simulated card: model files run by simrun for two numbers of steps. The
#   round trip runs once in 9000 steps and twice in 18000, so the difference is
#   one round trip with its idle steps, as in busmodel_bench; its source
#   variable is absent, so busmodel32 sends its counting pattern.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -d ${1:-build} ]] || {
  echo "instructions.sh: no build folder ${1:-build}: build the kit first (scripts/setup.sh)" >&2
  exit 2
}
build=$(realpath "${1:-build}")

command -v valgrind >/dev/null || {
  echo "instructions.sh: valgrind is not installed (apt-get install valgrind)" >&2
  exit 2
}
for binary in bench/sramsim_bench bench/null_block.mexa64 host/simhost/simrun; do
  [[ -e $build/$binary ]] || {
    echo "instructions.sh: $build/$binary not found: build the kit first" >&2
    exit 2
  }
done

# glibc clears and copies large blocks with "rep stos" and "rep movs", which
# cachegrind counts once per byte: a 4 MiB image cleared per run would add 16
# "instructions" to every step. Vector loops count one per 32 bytes, closer to
# what the work costs.
export GLIBC_TUNABLES=glibc.cpu.x86_rep_stosb_threshold=0xffffffffffff:glibc.cpu.x86_rep_movsb_threshold=0xffffffffffff

work=$(mktemp -d "${TMPDIR:-/tmp}/instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Instructions of one command run under cachegrind; its output goes to the
# work folder, and to stderr when it fails.
instructions() {
  local out=$work/cachegrind.out
  if ! valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file="$out" "$@" \
    >"$work/stdout" 2>"$work/stderr"; then
    echo "instructions.sh: failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  awk '/^summary:/ { print $2 }' "$out"
}

# "%.1f" of (b - a) / steps.
perStep() {
  awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.1f", (b - a) / n }'
}

# A line of the table; with a goal (at most that many per step), whether it
# is met.
report() {
  local what=$1 count=$2 goal=${3:-}
  printf '  %-40s %9s' "$what" "$count"
  if [[ -n $goal ]]; then
    if awk -v c="$count" -v g="$goal" 'BEGIN { exit !(c <= g) }'; then
      printf '  (goal <= %s)' "$goal"
    else
      printf '  (goal <= %s)  MISSED' "$goal"
    fi
  fi
  printf '\n'
}

# A benchmark of sramsim_bench: 1 and 3 repetitions of one iteration each
# (with Debian's Google Benchmark 1.7, a minimum time of 0 runs one).
# Its steps per iteration come from a run outside valgrind, so that writing
# them out is not counted.
benchmarkPath() {
  local what=$1 filter=$2 goal=${3:-}
  local args=("$build/bench/sramsim_bench" "--benchmark_filter=^$filter\$" --benchmark_min_time=0)
  local one three steps
  "${args[@]}" "--benchmark_out=$work/bench.json" --benchmark_out_format=json >/dev/null 2>&1 || {
    echo "instructions.sh: $filter failed" >&2
    exit 1
  }
  steps=$(awk -F': ' '/"steps_per_iteration"/ { sub(/,$/, "", $2); printf "%d", $2; exit }' \
    "$work/bench.json")
  [[ -n $steps && $steps -gt 0 ]] || {
    echo "instructions.sh: $filter reported no steps_per_iteration" >&2
    exit 1
  }
  one=$(instructions "${args[@]}" --benchmark_repetitions=1)
  three=$(instructions "${args[@]}" --benchmark_repetitions=3)
  report "$what" "$(perStep "$one" "$three" $((2 * steps)))" "$goal"
}

# A model file run by simrun for steps and 2 x steps.
simrunPath() {
  local what=$1 model=$2 steps=$3
  local args=("$build/host/simhost/simrun" -p "$build/bench" "$model")
  local one two
  one=$(cd "$work" && instructions "${args[@]}" --steps "$steps")
  two=$(cd "$work" && instructions "${args[@]}" --steps $((2 * steps)))
  report "$what" "$(perStep "$one" "$two" "$steps")"
}

# Two simrun models that differ in one repeated piece, run for steps and
# 2 x steps.
simrunPair() {
  local what=$1 once=$2 twice=$3 steps=$4
  local run=("$build/host/simhost/simrun" -p "$build/bench")
  local one two
  one=$(cd "$work" && instructions "${run[@]}" --steps "$steps" "$once")
  two=$(cd "$work" && instructions "${run[@]}" --steps $((2 * steps)) "$twice")
  report "$what" "$(perStep "$one" "$two" "$steps")"
}

nullChain() {
  local blocks=$1 file=$work/chain$1.toml
  {
    echo "steps = 1"
    printf 'wires = ['
    for ((i = 1; i < blocks; ++i)); do printf '"n%d.0 -> n%d.0", ' $((i - 1)) "$i"; done
    echo ']'
    for ((i = 0; i < blocks; ++i)); do
      printf '[[block]]\nname = "n%d"\nsfunction = "null_block"\n' "$i"
    done
  } >"$file"
  echo "$file"
}

# busmodel32 and dmaloop wired as in busmodel_bench, running the program.
roundTrip() {
  local file=$work/roundtrip$1.toml program=$2
  cat >"$file" <<EOF
steps = 1
wires = ["bus.6 -> loop.0", "bus.7 -> loop.2", "bus.8 -> loop.3",
         "loop.0 -> bus.3", "loop.1 -> bus.4", "loop.2 -> bus.5"]
[[block]]
name = "bus"
sfunction = "busmodel32"
params = ["$program", 1]
[[block]]
name = "loop"
sfunction = "dmaloop"
EOF
  echo "$file"
}

boardlinkModel() {
  local file=$work/boardlink.toml
  echo bitstream >"$work/card.bit"
  printf '[[card]]\nmodel = 10\n' >"$work/card.toml"
  cat >"$file" <<EOF
steps = 1
wires = ["c.0 -> card.0", "c.1 -> card.1", "c.2 -> card.2", "c.3 -> card.3"]
[[block]]
name = "card"
sfunction = "boardlink"
params = ["a,in,u,32,0;b,in,u,32,0;c,in,u,32,0;d,in,u,32,0;w,out,u,32,0;x,out,u,32,0;y,out,u,32,0;z,out,u,32,0;",
          0, "card.bit", 100.0, 1, 1]
[[source]]
name = "c"
constant = [1.0, 2.0, 3.0, 4.0]
EOF
  echo "$file"
}

echo "Instructions per step ($build, cachegrind, difference of two lengths):"
benchmarkPath "sramsim model (BM_SramsimEngine)" BM_SramsimEngine 120
benchmarkPath "bare loop (BM_BareLoop)" BM_BareLoop
for blocks in 1 8 64; do
  simrunPath "engine null chain, $blocks block(s)" "$(nullChain "$blocks")" 20000
done
trip="dma_write 3000 src; dma_read 3000 dst"
simrunPair "busmodel32 DMA round trip" "$(roundTrip 1 "$trip")" \
  "$(roundTrip 2 "$trip; $trip")" 9000
VELKOR_SIM_CONFIG=$work/card.toml simrunPath "boardlink on the simulated card" \
  "$(boardlinkModel)" 20000
