#!/usr/bin/env bash
# The Octave package: pkg install into a scratch prefix (with a HOME of its
# own, so the user's package list is untouched), pkg load, shellgen and an
# example simulations (one on the simulated card) from the installed examples
# against the project's runners, help, then pkg uninstall.
#   package_test.sh OCTAVE_CLI PACKAGE MEXRUN MEX_DIR SIMRUN
set -euo pipefail
octave=$1
package=$2
mexrun=$3
mex_dir=$4
simrun=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home
mkdir -p "$HOME" "$tmp/work"
cd "$tmp"

cat >check.m <<EOF
pkg('prefix', '$tmp/prefix', '$tmp/prefix');
pkg('local_list', '$tmp/octave_packages');
pkg('install', '$package');
pkg('load', 'velkor');
kit = pkg('list', 'velkor'){1}.dir;
assert(strncmp(which('shellgen'), '$tmp/prefix/', numel('$tmp/prefix/')), which('shellgen'));
assert(regexp(which('shellgen'), '\.mex$') > 0, which('shellgen'));

cd('$tmp/work');
mkdir('mydesign');
copyfile(fullfile(kit, 'examples', 'mydesign', '*'), 'mydesign');
cd('mydesign');
shellgen(2, 'mydesign', 8.0);
cd('$tmp/work');
copyfile(fullfile(kit, 'examples', 'localbus32'), 'localbus32');
cd('localbus32');
simrun('model.toml');
example = load('dma_src.mat');
assert(dst, example.src(:)');
% boardlink on the package's simulated driver, found beside the block.
cd('$tmp/work');
copyfile(fullfile(kit, 'examples', 'cosim'), 'cosim');
cd('cosim');
setenv('VELKOR_SIM_CONFIG', 'card.toml');
simrun('model.toml');
assert(class(velkor_handle0), 'uint32');
cd('$tmp/work');

assert(!isempty(strfind(evalc('help shellgen'), 'Unsupported board type')));
assert(!isempty(strfind(evalc('help simrun'), 'SIMRUN')));
pkg('unload', 'velkor');
pkg('uninstall', 'velkor');
assert(isempty(pkg('list')));
EOF
"$octave" --no-history --norc --quiet check.m >octave.txt 2>&1 || {
  cat octave.txt
  echo "FAIL: the Octave package"
  exit 1
}

failures=0
# Without the toml++ headers, make stops at once and says what to install.
mkdir unpacked
tar xzf "$package" -C unpacked
if make -s -C unpacked/*/src toml-headers CXX="c++ -nostdinc++ -nostdinc" >/dev/null 2>make.txt; then
  echo "FAIL: the package builds without the toml++ headers"
  failures=$((failures + 1))
elif ! grep -qx "velkor: the toml++ headers are missing (Debian: apt-get install libtomlplusplus-dev); simrun and the simulated driver read TOML files" make.txt; then
  echo "FAIL: missing toml++ headers: $(cat make.txt)"
  failures=$((failures + 1))
fi
mkdir runner-mydesign runner-localbus32
cp "$tmp"/work/mydesign/mydesign_cw.* runner-mydesign/
(cd runner-mydesign && "$mexrun" -p "$mex_dir" "shellgen(2, 'mydesign', 8.0)" >/dev/null)
for file in mydesign_top.vhd mydesign_top.ucf mydesign_top_curly.ucf; do
  cmp -s "work/mydesign/$file" "runner-mydesign/$file" || {
    echo "FAIL: the package's shellgen: $file differs"
    failures=$((failures + 1))
  }
done
cp "$tmp"/work/localbus32/{model.toml,dma_src.mat} runner-localbus32/
(cd runner-localbus32 && "$simrun" model.toml >/dev/null)
cmp -s work/localbus32/trace.csv runner-localbus32/trace.csv || {
  echo "FAIL: the package's simrun: trace.csv differs"
  failures=$((failures + 1))
}
if [[ -n $(ls -A "$tmp/prefix" 2>/dev/null) ]]; then
  echo "FAIL: pkg uninstall left $(ls -A "$tmp/prefix")"
  failures=$((failures + 1))
fi
((failures == 0)) || exit 1
echo "the Octave package installs, runs and uninstalls"
