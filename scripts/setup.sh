#!/usr/bin/env bash
# Installs the Debian packages the kit needs (when missing), then configures
# and builds it in ./build. Safe to run again.
#   scripts/setup.sh [--log FILE]
# With --log, each stage prints one line and its output goes to FILE; a
# failing stage shows the end of FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

log=
if [[ ${1:-} == --log ]]; then
  log=${2:?--log needs a file}
  mkdir -p "$(dirname "$log")"
  : >"$log"
fi

# stage TEXT COMMAND...: runs COMMAND, quietly into the log when there is one.
stage() {
  local text=$1
  shift
  if [[ -z $log ]]; then
    "$@"
    return
  fi
  echo "$text"
  echo "== $text" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: failed: $text; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

# shellcheck source=packages.sh
source scripts/packages.sh
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  stage "Updating the package lists" "${sudo[@]}" apt-get update -qq
  stage "Installing the Debian packages" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq "${missing[@]}"
fi

# Configure's report goes to the log, or nowhere.
configure() {
  if [[ -n $log ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_WERROR="${VELKOR_WERROR:-OFF}"
  else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELKOR_WERROR="${VELKOR_WERROR:-OFF}" >/dev/null
  fi
}
stage "Configuring build/" configure
stage "Building in build/${log:+ (log: $log)}" cmake --build build -j"$(nproc)"
