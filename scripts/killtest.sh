#!/usr/bin/env bash
# Kills the real game at random moments and checks its saves after every kill:
#   scripts/killtest.sh [ROUNDS] [SEED]     (default 3000 rounds; 50 is a quick check)
# Builds Release (the game plays fastest there, so the kills reach further into play),
# then runs tools/killtest on a fresh data folder. PARVELO_KILLTEST_BUILD=Debug uses the
# Debug build instead. Exit status 1 with a message naming the file when a check fails.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-3000}"
seed="${2:-1}"
type="${PARVELO_KILLTEST_BUILD:-Release}"
dir="$here/build/$(echo "$type" | tr '[:upper:]' '[:lower:]')"
mkdir -p "$here/build"
if [ ! -f "$dir/build.ninja" ]; then
  bash "$here/scripts/build.sh" "$type" > /dev/null
fi
cmake --build "$dir" -j8 --target parvelo killtest save_check > /dev/null
exec "$dir/tools/killtest" --game "$dir/src/parvelo" --assets "$here/assets" \
  --rounds "$rounds" --seed "$seed"
