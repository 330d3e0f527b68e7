#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz, runs the kept crash
# inputs of fuzz/regressions, then fuzzes each target for FUZZ_SECONDS
# (default 30) from seed corpora taken from the examples and the tests.
# FUZZ_BUILD_DIR changes the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
targets=(entity_reader location_import shellgen_run mat_load)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELKOR_BUILD_FUZZ=ON -DVELKOR_SANITIZE=address,undefined -DVELKOR_BUILD_TESTS=OFF \
  -DVELKOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
ctest --test-dir "$build/fuzz" -R '^fuzz\.' --no-tests=error --output-on-failure

# Seeds: the entity and constraint files of the examples and the tests; a
# whole run takes a board type byte, an entity, "\n%%\n" and a constraint file.
corpus=$root/$build/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{entity_reader,location_import,shellgen_run,mat_load} "$root/$build/artifacts"
mapfile -t entities < <(find examples tests -name '*.vhd' -size -64k | sort)
mapfile -t constraints < <(find examples tests -name '*.xcf' -size -64k | sort)
n=0
for f in "${entities[@]}"; do cp "$f" "$corpus/entity_reader/$((n += 1))-$(basename "$f")"; done
for f in "${constraints[@]}"; do cp "$f" "$corpus/location_import/$((n += 1))-$(basename "$f")"; done
board=0
for entity in "${entities[@]}"; do
  for constraint in "${constraints[@]}"; do
    board=$(((board + 1) % 7))
    {
      printf "\\$(printf '%03o' "$board")"
      cat "$entity"
      printf '\n%%%%\n'
      cat "$constraint"
    } >"$corpus/shellgen_run/$((n += 1))-$(basename "$entity")-$(basename "$constraint")"
  done
done

# MAT files: the examples', and when Octave is installed, files it saves with
# and without compression, holding several classes and shapes.
for f in examples/*/*.mat; do cp "$f" "$corpus/mat_load/$((n += 1))-$(basename "$f")"; done
if command -v octave-cli >/dev/null; then
  (cd "$corpus/mat_load" && octave-cli --no-history --norc --quiet --eval \
    "a = [1 2; 3 4.5]; b = int16([-5 3]); c = 'text'; d = true(2); z = [1+2i 3]; s = ['ab'; 'cd'];
     k = {1, 'x'}; t.f = uint8(7); save('-v6', 'octave_v6.mat'); save('-v7', 'octave_v7.mat');")
fi

for target in "${targets[@]}"; do
  echo "== fuzzing $target for $seconds s"
  # A target's dictionary, fuzz/<target>.dict, when it has one.
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  if ! "$root/$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$root/$build/artifacts/$target-" \
      "$corpus/$target" "$root/fuzz/regressions/$target"; then
    echo "FAIL: $target found a crash; keep the input from $build/artifacts in"
    echo "      fuzz/regressions/$target/ and fix it"
    exit 1
  fi
done
