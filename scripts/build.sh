#!/usr/bin/env bash
# Configures (once) and builds a build folder. Usage: scripts/build.sh <build-dir> [cmake options...] [-- targets...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
opts=(); targets=()
while (($#)); do
    if [[ $1 == -- ]]; then shift; targets=("$@"); break; fi
    opts+=("$1"); shift
done
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opts[@]}"
elif ((${#opts[@]})); then
    cmake "$build" "${opts[@]}" >/dev/null
fi
if ((${#targets[@]})); then
    cmake --build "$build" --target "${targets[@]}"
else
    cmake --build "$build"
fi
