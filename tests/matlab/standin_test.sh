#!/usr/bin/env bash
# Configures and builds a second tree of the kit with -DVELKOR_MATLAB_ROOT
# set to the stand-in MATLAB root, then runs every MATLAB build it made
# (deliverables and example designs) under the normal build's mexrun and
# simrun on the examples, and compares messages and files with the normal
# build's MEX files.
set -euo pipefail
while (($#)); do
  case $1 in
    --cmake) cmake=$2 ;;
    --root) root=$2 ;;
    --source) source=$2 ;;
    --build) build=$2 ;;
    --tree) tree=$2 ;;
    --type) type=$2 ;;
    --cc) cc=$2 ;;
    --cxx) cxx=$2 ;;
    --werror) werror=$2 ;;
    *) echo "standin_test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The second tree: only what the MATLAB builds need. Kept between runs so
# that a second run only rebuilds what changed; its log is shown on failure.
mkdir -p "$tree"
log=$tree/build.log
if ! { "$cmake" -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_C_COMPILER="$cc" \
         -DCMAKE_CXX_COMPILER="$cxx" -DVELKOR_WERROR="$werror" -DVELKOR_MATLAB_ROOT="$root" \
         -DVELKOR_OCTAVE=OFF -DVELKOR_BUILD_TESTS=OFF -DVELKOR_BUILD_BENCH=OFF &&
       "$cmake" --build "$tree" -j4 --target matlab_mex; } >"$log" 2>&1; then
  cat "$log"
  echo "FAIL: the MATLAB build against the stand-in root $root"
  exit 1
fi
grep -q "MATLAB MEX builds: $root (23.2)" "$log" || fail "FindMatlab did not take the stand-in's version: $(grep MATLAB "$log")"
matlab=$tree/matlab
# The MATLAB builds see the root's mex.h and simstruc.h, never the kit's own
# include folders for them.
if grep -F '_matlab.dir' "$tree/compile_commands.json" |
    grep -E -- "-I$source/host/(mex|mexhost|simulink)[ \"]"; then
  fail "a MATLAB build compiles with the kit's own host headers"
fi
grep -F 'boardlink_matlab.dir' "$tree/compile_commands.json" | grep -qF -- "-I$root/simulink/include" ||
  fail "boardlink's MATLAB build does not see the root's simulink/include"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# Every deliverable and example design, linked as for MATLAB: MATLAB's
# export map (mexFunction and the API version) and the runtime's libraries.
for name in shellgen busmodel64 busmodel32 sramsim boardlink regbank dmaloop sramclient; do
  file=$matlab/$name.mexa64
  if [[ ! -f $file ]]; then
    fail "$name.mexa64 was not built"
    continue
  fi
  [[ -f $matlab/$name.m ]] || fail "$name.m is not beside $name.mexa64"
  # Without the version node itself (an absolute symbol) and the @@MEX tags.
  exports=$(nm -D --defined-only "$file" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' |
    sort -u | tr '\n' ' ')
  [[ $exports == "mexFunction mexfilerequiredapiversion " ]] || fail "$name exports $exports"
  readelf -d "$file" | grep -q 'NEEDED.*\[libmexhost.so\]' || fail "$name does not need the runtime"
done

# shellgen: the same messages and files as the normal build's.
for side in matlab native; do
  mkdir "$side-mydesign"
  cp "$source"/examples/mydesign/* "$side-mydesign/"
done
(cd matlab-mydesign && "$build/host/mexhost/mexrun" -p "$matlab" "shellgen(2, 'mydesign', 8.0)" >out.txt) ||
  fail "shellgen (MATLAB build) failed"
(cd native-mydesign && "$build/host/mexhost/mexrun" -p "$build/shellgen" "shellgen(2, 'mydesign', 8.0)" >out.txt)
for file in out.txt mydesign_top.vhd mydesign_top.ucf mydesign_top_curly.ucf; do
  cmp -s "matlab-mydesign/$file" "native-mydesign/$file" || fail "shellgen: $file differs"
done

# The example models. A copy of simrun outside the build tree finds no
# blocks beside itself, so only the MATLAB builds can be loaded.
mkdir bin
cp "$build/host/simhost/simrun" bin/
for example in localbus32 localbus64 sram cosim; do
  for side in matlab native; do
    cp -r "$source/examples/$example" "$side-$example"
  done
  (cd "matlab-$example" && VELKOR_SIM_CONFIG=card.toml "$tmp/bin/simrun" -p "$matlab" \
    model.toml >out.txt 2>err.txt) || fail "$example (MATLAB builds): $(cat "matlab-$example/err.txt")"
  (cd "native-$example" && VELKOR_SIM_CONFIG=card.toml "$build/host/simhost/simrun" model.toml >out.txt)
  for file in out.txt trace.csv; do
    cmp -s "matlab-$example/$file" "native-$example/$file" || fail "$example: $file differs"
  done
done

((failures == 0)) || exit 1
echo "MATLAB builds against $root match the normal build"
