#!/usr/bin/env bash
# Sets up, builds the game (Release) and starts it. Extra arguments go to the game.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
mkdir -p "$here/build"
bash "$here/scripts/build.sh" Release -DPARVELO_TESTS=OFF -DPARVELO_BENCH=OFF
exec "$here/build/release/src/parvelo" --assets "$here/assets" "$@"
