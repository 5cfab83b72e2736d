#!/usr/bin/env bash
# Configures a build folder quietly: .ci/configure.sh DIR [cmake options...]
# A new folder gets Ninja where it is installed (a folder keeps the
# generator it was made with), and every folder compiles through ccache
# where it is installed. Messages appear only when configuring fails.
set -euo pipefail
dir="$1"
shift
args=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  args+=(-G Ninja)
fi
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$dir" "${args[@]}" "$@" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
