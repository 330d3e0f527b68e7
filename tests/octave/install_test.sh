#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the kit from there, from a
# folder outside both: every runpath must be relative to $ORIGIN and nothing
# may resolve into the build tree.
#   install_test.sh CMAKE BUILD_DIR EXAMPLES_DIR [OCTAVE_CLI]
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd -P)
examples=$3
octave=${4:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
# A relative prefix, as users type it: the installed paths must still be whole.
(cd "$tmp" && "$cmake" --install "$build" --prefix prefix >/dev/null)
kit=$prefix/lib/velkor
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expected=(bin/mexrun bin/simrun lib/libmexhost.so lib/libvelkor.so)
for name in shellgen busmodel64 busmodel32 sramsim boardlink; do
  expected+=("lib/velkor/mex/$name.mexa64" "lib/velkor/mex/$name.m")
  [[ -z $octave ]] || expected+=("lib/velkor/octave/$name.mex" "lib/velkor/octave/$name.m")
done
[[ -z $octave ]] || expected+=(lib/velkor/octave/simrun.mex lib/velkor/octave/simrun.m)
for file in "${expected[@]}"; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done

while IFS= read -r -d '' file; do
  readelf -h "$file" >/dev/null 2>&1 || continue
  runpath=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  IFS=: read -ra entries <<<"$runpath"
  for entry in "${entries[@]}"; do
    [[ $entry == '$ORIGIN'* ]] || fail "${file#"$prefix"/}: runpath entry $entry"
  done
  if ldd "$file" 2>/dev/null | grep -qF "$build"; then
    fail "${file#"$prefix"/} resolves libraries in the build tree: $(ldd "$file" | grep -F "$build")"
  fi
done < <(find "$prefix" -type f -print0)

# Runs in folder $1 of the work area; stdout to $1/out.txt.
work=$tmp/work
mkdir -p "$work"
cd "$work"

# shellgen with the installed runner against the build's.
mkdir installed built
cp "$prefix"/share/velkor/examples/mydesign/* installed/
cp "$examples"/mydesign/* built/
(cd installed && "$prefix/bin/mexrun" -p "$kit/mex" "shellgen(2, 'mydesign', 8.0)" >out.txt) ||
  fail "installed mexrun shellgen"
(cd built && "$build/host/mexhost/mexrun" -p "$build/shellgen" "shellgen(2, 'mydesign', 8.0)" >out.txt)
for file in out.txt mydesign_top.vhd mydesign_top.ucf mydesign_top_curly.ucf; do
  cmp -s installed/$file built/$file || fail "installed shellgen: $file differs"
done

# Every example model from a copy of its installed folder, with the
# installed simrun alone (it finds the kit's blocks and the example designs
# beside itself), against the build's simrun on the source folder.
installed_examples=$prefix/share/velkor/examples
[[ -f $installed_examples/mydesign/mydesign_cw.vhd ]] || fail "the example design is not installed"
run_example() { # name, files to compare, environment...
  local name=$1 files=$2
  shift 2
  cp -r "$installed_examples/$name" "installed-$name" || {
    fail "example $name is not installed"
    return
  }
  (cd "installed-$name" && env "$@" "$prefix/bin/simrun" model.toml >out.txt 2>err.txt) ||
    fail "installed simrun on example $name: $(cat "installed-$name/err.txt")"
  cp -r "$examples/$name" "built-$name"
  (cd "built-$name" && env "$@" "$build/host/simhost/simrun" model.toml >out.txt)
  for file in out.txt $files; do
    cmp -s "installed-$name/$file" "built-$name/$file" || fail "installed example $name: $file differs"
  done
}
run_example localbus32 "trace.csv trace.vcd"
run_example localbus64 "trace.csv trace.vcd"
run_example sram "trace.csv trace.vcd"
run_example cosim trace.csv VELKOR_SIM_CONFIG=card.toml
# The GHDL card example: the installed card configuration names the
# installed plug-in, the installed wrapper is the build's.
if command -v ghdl >/dev/null; then
  cp -r "$installed_examples/ghdlcard" installed-ghdlcard
  grep -qF "design = \"$prefix/lib/velkor/ghdl/libvelkorghdl.so\"" installed-ghdlcard/card.toml ||
    fail "installed ghdlcard/card.toml does not name the installed plug-in"
  (cd installed-ghdlcard && VELKOR_SIM_CONFIG=card.toml "$prefix/bin/simrun" model.toml >out.txt 2>err.txt) ||
    fail "installed simrun on example ghdlcard: $(cat installed-ghdlcard/err.txt)"
  mkdir built-ghdlcard
  cp "$build"/examples/ghdlcard/{card.toml,accum.bit,accum_top.vhd,model.toml,stim.csv} built-ghdlcard/
  (cd built-ghdlcard && VELKOR_SIM_CONFIG=card.toml "$build/host/simhost/simrun" model.toml >out.txt)
  for file in out.txt accum_trace.csv; do
    cmp -s "installed-ghdlcard/$file" "built-ghdlcard/$file" ||
      fail "installed example ghdlcard: $file differs"
  done
fi
if [[ -n $octave ]]; then
  mkdir octave
  cp "$examples"/mydesign/* octave/
  cp -r "$installed_examples/cosim" octave-cosim
  cat >check.m <<EOF
addpath('$kit/octave');
assert(strcmp(which('shellgen'), '$kit/octave/shellgen.mex'), which('shellgen'));
cd('$work/octave');
shellgen(2, 'mydesign', 8.0);
cd('$work/octave-cosim');
setenv('VELKOR_SIM_CONFIG', 'card.toml');
simrun('model.toml');
assert(class(velkor_handle0), 'uint32');
assert(!isempty(strfind(evalc('help sramsim'), 'SRAMSIM')));
EOF
  "$octave" --no-history --norc --quiet check.m >octave.txt 2>&1 || fail "Octave from the prefix: $(cat octave.txt)"
  for file in mydesign_top.vhd mydesign_top.ucf mydesign_top_curly.ucf; do
    cmp -s octave/$file built/$file || fail "installed Octave shellgen: $file differs"
  done
  cmp -s octave-cosim/trace.csv built-cosim/trace.csv || fail "installed Octave simrun: trace differs"
fi

# The tree moved elsewhere after installing still runs.
mv "$prefix" "$tmp/moved"
mkdir moved-localbus32
cp -r "$tmp/moved/share/velkor/examples/localbus32/." moved-localbus32/
(cd moved-localbus32 && "$tmp/moved/bin/simrun" model.toml >out.txt 2>err.txt) ||
  fail "moved tree: $(cat moved-localbus32/err.txt)"
cmp -s moved-localbus32/out.txt built-localbus32/out.txt || fail "moved tree: localbus32 output differs"

((failures == 0)) || exit 1
echo "installed kit runs from $prefix"
