#!/usr/bin/env bash
# Runs the commands of the guides: every sh and octave block of README.md and
# docs/*.md (or of the files given), each in a fresh bash (or octave-cli)
# started in the kit's folder, against the build in ./build. A block whose first line starts with
# "# not in CI:" ("% not in CI:") is listed, not run; so is scripts/test.sh,
# which runs this check. A block fails when it exits non-zero or leaves files
# in the source tree outside build*/. Then every link between the guides must
# name a file, and a heading when it has an anchor.
set -euo pipefail
guides=()
(($#)) && mapfile -t guides < <(realpath -m "$@")
cd "$(dirname "$0")/.."
root=$(pwd)
((${#guides[@]})) || guides=(README.md docs/*.md)
mapfile -t guides < <(realpath -m --relative-to=. "${guides[@]}")

# A block that runs the set-up script keeps the build configured as it is.
if [ -f build/CMakeCache.txt ]; then
  VELKOR_WERROR=$(sed -n 's/^VELKOR_WERROR:BOOL=//p' build/CMakeCache.txt)
  export VELKOR_WERROR
fi
unset VELKOR_SIM_CONFIG

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The blocks, one file each, and an index of "guide<TAB>line<TAB>file".
awk -v out="$scratch" '
  FNR == 1 { inside = 0 }
  !inside && /^```(sh|octave)[ \t]*$/ {
    inside = 1
    lang = $0; sub(/^```/, "", lang); sub(/[ \t]*$/, "", lang)
    file = sprintf("%s/%03d.%s", out, ++n, lang == "sh" ? "sh" : "m")
    printf "%s\t%d\t%s\n", FILENAME, FNR, file >> (out "/index")
    printf "" > file
    next
  }
  inside && /^```[ \t]*$/ { inside = 0; close(file); next }
  inside { print >> file }
' "${guides[@]}"

# Files in the source tree that git does not track as they are, build*/ left out.
tree_state() {
  git -C "$root" status --porcelain --untracked-files=all --ignored -- . \
    ':(exclude)build' ':(exclude)build-*' 2>/dev/null | sort || true
}

failed=0 ran=0 listed=0
while IFS=$'\t' read -r guide line file; do
  first=$(head -n 1 "$file")
  if [[ $first =~ ^[#%]\ not\ in\ CI: ]] || [[ $(tr -d ' \n' <"$file") == scripts/test.sh ]]; then
    echo "not run  $guide:$line  ${first#* not in CI: }"
    listed=$((listed + 1))
    continue
  fi
  before=$(tree_state)
  status=0
  if [[ $file == *.sh ]]; then
    (cd "$root" && timeout 900 bash -euo pipefail "$file") >"$file.log" 2>&1 </dev/null || status=$?
  else
    (cd "$root" && timeout 900 octave-cli --no-history --quiet --eval "source('$file')") \
      >"$file.log" 2>&1 </dev/null || status=$?
  fi
  ran=$((ran + 1))
  left=$(comm -13 <(echo "$before") <(tree_state) | sed 's/^.. //')
  if [ "$status" -ne 0 ]; then
    echo "docs: $guide:$line: the block failed (exit status $status); its output:"
    tail -n 60 "$file.log" | sed 's/^/    /'
    failed=$((failed + 1))
  elif [ -n "$left" ]; then
    echo "docs: $guide:$line: the block left files in the source tree:" $left
    failed=$((failed + 1))
  else
    echo "ok       $guide:$line"
  fi
done <"$scratch/index"

echo "docs: $ran blocks run, $failed failed, $listed not run (they need what CI lacks)"

# Links between the guides: the file exists, and so does the heading an
# anchor names (GitHub's form: lower case, punctuation dropped, spaces as -).
awk -v out="$scratch" '
  FNR == 1 { fence = 0 }
  /^```/ { fence = !fence; next }
  fence { next }
  {
    line = $0
    while (match(line, /\]\([^) ]+\)/)) {
      target = substr(line, RSTART + 2, RLENGTH - 3)
      line = substr(line, RSTART + RLENGTH)
      if (target !~ /^[a-z]+:/) printf "%s\t%d\t%s\n", FILENAME, FNR, target >> (out "/links")
    }
  }
' "${guides[@]}"

# The anchors of a markdown file's headings.
anchors() {
  awk '
    /^```/ { fence = !fence; next }
    !fence && /^#+ / {
      slug = tolower($0); sub(/^#+ /, "", slug)
      gsub(/[^a-z0-9 _-]/, "", slug); gsub(/ /, "-", slug)
      print slug
    }
  ' "$1"
}

broken=0
while IFS=$'\t' read -r guide line target; do
  path=${target%%#*}
  anchor=
  [[ $target == *'#'* ]] && anchor=${target#*#}
  if [ -z "$path" ]; then
    file=$guide
  else
    file=$(realpath -m --relative-to=. "$(dirname "$guide")/$path")
  fi
  if [ ! -e "$file" ]; then
    echo "docs: $guide:$line: the link to $target names no file"
    broken=$((broken + 1))
  elif [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
    echo "docs: $guide:$line: the link to $target names no heading of $file"
    broken=$((broken + 1))
  fi
done < <(cat "$scratch/links" 2>/dev/null)
echo "docs: $(wc -l <"$scratch/links" 2>/dev/null || echo 0) links checked, $broken broken"
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ]
