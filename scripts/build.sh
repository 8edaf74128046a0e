#!/usr/bin/env bash
# Configures and builds one build type: scripts/build.sh Debug|Release|Sanitize [extra cmake args]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
type="${1:-Debug}"
shift || true
dir="$here/build/$(echo "$type" | tr '[:upper:]' '[:lower:]')"
mkdir -p "$here/build"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" > "$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -- -k 0
