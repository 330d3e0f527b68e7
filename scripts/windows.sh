#!/usr/bin/env bash
# Cross-builds the kit for Windows x64 with MinGW-w64 in ./build-windows and
# runs it under Wine against the Linux build in ./build (scripts/setup.sh
# makes it): the exports of every MEX file and of velkor.dll, shellgen on the
# example design twice and on a full disk, the localbus32, sram and cosim
# examples, Ctrl-C during a run, a block whose DLL sits beside it in its own
# folder, the installed kit, and the platform tests. Every file the runs write
# must be byte for byte the Linux build's; command-window text may differ only
# by the CR that the Windows console adds before each LF. About 30 s from a
# clean build-windows (docs/windows.md).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux=$root/build
windows=$root/build-windows

for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-objdump wine; do
  command -v "$tool" >/dev/null || {
    echo "windows.sh: $tool is missing (scripts/packages.sh lists its package)" >&2
    exit 2
  }
done
[[ -x $linux/shellgen/catalogue_gen ]] || {
  echo "windows.sh: no Linux build in $linux (run scripts/setup.sh first)" >&2
  exit 2
}

started=$SECONDS
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVELKOR_WERROR=ON -DVELKOR_BUILD_TESTS=ON -DVELKOR_BUILD_BENCH=OFF \
  -DVELKOR_NATIVE_CATALOGUE_GEN="$linux/shellgen/catalogue_gen" >/dev/null
cmake --build "$windows" -j"${VELKOR_JOBS:-8}" >"$windows/build.log" 2>&1 || {
  tail -n 40 "$windows/build.log" >&2
  exit 1
}
echo "windows.sh: cross build done in $((SECONDS - started)) s"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velkor-windows.XXXXXX")
wineserver_stop() { WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true; }
trap 'wineserver_stop; rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# -- Exports ------------------------------------------------------------------
exports() {
  x86_64-w64-mingw32-objdump -p "$1" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[/ && $NF != "Table" {print $NF}' | LC_ALL=C sort
}
mapfile -t mex_files < <(find "$windows" -name '*.mexw64' -not -path '*/CMakeFiles/*' | sort)
((${#mex_files[@]} >= 8)) || fail "expected the 5 deliverables and 3 example designs, found ${#mex_files[@]} MEX files"
for mex in "${mex_files[@]}"; do
  [[ $(exports "$mex") == mexFunction ]] || fail "$mex exports: $(exports "$mex" | tr '\n' ' ')"
done
driver_names=$(printf '%s\n' VELKOR2_CloseCard VELKOR2_ConfigureFromFile VELKOR2_GetCardInfo \
  VELKOR2_GetStatusString VELKOR2_OpenCardByIndex VELKOR2_Read VELKOR2_SetClockRate VELKOR2_Write)
[[ $(exports "$windows/host/velkorsim/velkor.dll") == "$driver_names" ]] ||
  fail "velkor.dll exports: $(exports "$windows/host/velkorsim/velkor.dll" | tr '\n' ' ')"

# -- Wine ---------------------------------------------------------------------
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine wineboot --init >/dev/null 2>&1 || true
# The kit's DLLs as a Windows user would put them on PATH; velkor.dll only
# where a run says so.
mexhost_path="Z:$windows/host/mexhost"

# same FILE...: each file of the Windows run (in ./win) equals the Linux one
# (in ./lin). A MAT file's first 116 bytes are its descriptive text, which
# carries the time and system that wrote it.
same() {
  for file in "$@"; do
    local skip=0
    [[ $file == *.mat ]] && skip=116
    if [[ ! -f win/$file || ! -f lin/$file ]]; then
      fail "$example: $file missing ($(ls win lin | tr '\n' ' '))"
    elif ! cmp -s -i "$skip" "win/$file" "lin/$file"; then
      fail "$example: $file differs from the Linux build's"
    fi
  done
}
same_output() {
  if ! diff <(tr -d '\r' <win/output.txt) lin/output.txt >/dev/null; then
    fail "$example: command-window output differs:"
    diff <(tr -d '\r' <win/output.txt) lin/output.txt >&2 || true
  fi
}
# prepare NAME FILE...: fresh folders lin and win for case NAME, each with a
# copy of the files.
prepare() {
  example=$1
  shift
  cd "$scratch"
  rm -rf "$example"
  mkdir -p "$example/lin" "$example/win"
  cp "$@" "$example/lin"
  cp "$@" "$example/win"
  cd "$example"
}
step_started=$SECONDS
timed() { echo "windows.sh: $example under Wine: $((SECONDS - step_started)) s"; step_started=$SECONDS; }

# shellgen twice in one folder: the second run replaces the first's files.
prepare shellgen "$root"/examples/mydesign/mydesign_cw.{vhd,xcf}
call="shellgen(2, 'mydesign', 8.0)"
(cd lin && "$linux/host/mexhost/mexrun" -p "$linux/shellgen" "$call" >output.txt 2>&1)
for run in 1 2; do
  (cd win && WINEPATH=$mexhost_path wine "$windows/host/mexhost/mexrun.exe" -p "$windows/shellgen" "$call" \
    >output.txt 2>&1) || fail "shellgen run $run under Wine: $(tr -d '\r' <win/output.txt | tail -n 3)"
  same mydesign_top.vhd mydesign_top.ucf mydesign_top_curly.ucf
  same_output
done
[[ $(ls win | wc -l) == 6 ]] || fail "shellgen left other files: $(ls win | tr '\n' ' ')"
# A full disk (a file size limit, its signal ignored as a full disk sends
# none): the run fails with an error and the files of the last run stay.
(
  cd win
  trap '' XFSZ
  ulimit -f 8
  WINEPATH=$mexhost_path wine "$windows/host/mexhost/mexrun.exe" -p "$windows/shellgen" "$call" >full.txt 2>&1
) && fail "shellgen on a full disk succeeded"
grep -q '^Error writing mydesign_top.vhd: ' <(tr -d '\r' <win/full.txt) ||
  fail "shellgen on a full disk: $(tr -d '\r' <win/full.txt | tail -n 2)"
same mydesign_top.vhd mydesign_top.ucf mydesign_top_curly.ucf
rm win/full.txt
[[ $(ls win | wc -l) == 6 ]] || fail "shellgen on a full disk left other files: $(ls win | tr '\n' ' ')"
# Inputs as a Windows editor saves them (CR LF): read as bytes on both
# systems, so the outputs are still the same.
prepare shellgen-crlf "$root"/examples/mydesign/mydesign_cw.{vhd,xcf}
sed -i 's/$/\r/' lin/mydesign_cw.vhd lin/mydesign_cw.xcf win/mydesign_cw.vhd win/mydesign_cw.xcf
(cd lin && "$linux/host/mexhost/mexrun" -p "$linux/shellgen" "$call" >output.txt 2>&1)
(cd win && WINEPATH=$mexhost_path wine "$windows/host/mexhost/mexrun.exe" -p "$windows/shellgen" "$call" \
  >output.txt 2>&1) || fail "shellgen on CR LF inputs under Wine: $(tr -d '\r' <win/output.txt | tail -n 3)"
same mydesign_top.vhd mydesign_top.ucf mydesign_top_curly.ucf
same_output
# A path with backslashes names the MEX file, and the function after the last one.
(cd win && WINEPATH=$mexhost_path wine "$windows/host/mexhost/mexrun.exe" \
  "$(winepath -w "$windows/shellgen/shellgen.mexw64")" 9 >error.txt 2>&1) && fail "shellgen(9) succeeded"
grep -q '^Error using shellgen' <(tr -d '\r' <win/error.txt) ||
  fail "a backslash path: $(tr -d '\r' <win/error.txt | head -n 2)"
timed

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# simulate NAME FILES...: runs simrun on model.toml in both folders, and
# shows what the Wine run cost against the Linux one.
simulate() {
  local t0 t1 t2
  t0=$(now_ms)
  (cd lin && "$linux/host/simhost/simrun" "$@" model.toml >output.txt 2>&1) ||
    fail "$example on Linux: $(tail -n 3 lin/output.txt)"
  t1=$(now_ms)
  (cd win && WINEPATH=${winepath_run:-$mexhost_path} wine "$windows/host/simhost/simrun.exe" "$@" model.toml \
    >output.txt 2>&1) || fail "$example under Wine: $(tr -d '\r' <win/output.txt | tail -n 3)"
  t2=$(now_ms)
  echo "windows.sh: $example: Linux $((t1 - t0)) ms, Wine $((t2 - t1)) ms ($(awk -v w=$((t2 - t1)) -v l=$((t1 - t0)) 'BEGIN { printf "%.1f", w / (l > 0 ? l : 1) }')x)"
  same_output
}

prepare localbus32 "$root"/examples/localbus32/*
simulate
same trace.csv trace.vcd out.mat
timed

prepare sram "$root"/examples/sram/*
simulate
same trace.csv trace.vcd sram_out.mat
timed

# Ctrl-C once the run is under way: exit status 130, the step it stopped at,
# and whole trace lines, the same as Linux's for the steps both ran.
prepare sram-interrupted "$root"/examples/sram/*
sed -i '/^save = /d' lin/model.toml win/model.toml
(cd lin && "$linux/host/simhost/simrun" --steps 2000 model.toml >output.txt 2>&1) ||
  fail "$example on Linux: $(tail -n 3 lin/output.txt)"
(cd win && exec env WINEPATH=$mexhost_path wine "$windows/host/simhost/simrun.exe" --steps 1000000000 \
  model.toml >output.txt 2>&1) &
run=$!
for _ in $(seq 600); do
  [[ -f win/trace.csv && $(wc -l <win/trace.csv) -gt 2000 ]] && break
  sleep 0.1
done
kill -INT "$run" 2>/dev/null || true
status=0
wait "$run" || status=$?
[[ $status == 130 ]] || fail "$example: exit status $status, not 130"
grep -q '^simrun: interrupted at step [0-9]*$' <(tr -d '\r' <win/output.txt) ||
  fail "$example: $(tr -d '\r' <win/output.txt | tail -n 2)"
[[ $(tail -c 1 win/trace.csv | od -An -c | tr -d ' ') == '\n' ]] || fail "$example: the trace ends mid-line"
cmp -s <(head -n 2001 win/trace.csv) <(head -n 2001 lin/trace.csv) ||
  fail "$example: the trace's first 2000 steps differ from Linux's"
timed

export VELKOR_SIM_CONFIG=card.toml
prepare cosim "$root"/examples/cosim/*
winepath_run="$mexhost_path;Z:$windows/host/velkorsim" simulate
same trace.csv cosim_out.mat velkor_calls.log
timed

# The block and its velkor.dll in a folder of their own, which is not on PATH.
prepare cosim-block-folder "$root"/examples/cosim/*
mkdir -p "$scratch/blocks/boardlink"
cp "$windows/boardlink/boardlink.mexw64" "$windows/host/velkorsim/velkor.dll" "$scratch/blocks/boardlink"
simulate -p "$scratch/blocks/boardlink"
same trace.csv cosim_out.mat velkor_calls.log
timed

# The installed kit, with nothing on PATH: simrun.exe finds the kit's blocks
# from its own folder, and boardlink the velkor.dll beside it.
cmake --install "$windows" --prefix "$scratch/installed" >/dev/null
prepare cosim-installed "$root"/examples/cosim/*
(cd lin && "$linux/host/simhost/simrun" model.toml >output.txt 2>&1) ||
  fail "$example on Linux: $(tail -n 3 lin/output.txt)"
(cd win && WINEPATH= wine "$scratch/installed/bin/simrun.exe" model.toml >output.txt 2>&1) ||
  fail "$example under Wine: $(tr -d '\r' <win/output.txt | tail -n 3)"
same_output
same trace.csv cosim_out.mat velkor_calls.log
unset VELKOR_SIM_CONFIG
timed

# The platform seam's own tests, built for Windows.
if [[ -f $windows/tests/platform/platform_tests.exe ]]; then
  wine "$windows/tests/platform/platform_tests.exe" --gtest_brief=1 >"$scratch/platform.txt" 2>&1 || {
    tr -d '\r' <"$scratch/platform.txt" >&2
    fail "platform tests under Wine"
  }
  example=platform_tests timed
fi

echo "windows.sh: $((SECONDS - started)) s in all"
if ((failures)); then
  echo "windows.sh: $failures failure(s)" >&2
  exit 1
fi
echo "windows.sh: the Windows build matches the Linux build"
