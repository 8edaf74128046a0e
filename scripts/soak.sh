#!/usr/bin/env bash
# A long run under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer:
#   scripts/soak.sh [GAME_MINUTES]      (default 30)
# Builds the Sanitize build, then lets the bot play every stage, pass after pass, until
# that much game time has gone by. Fails on any sanitizer report, a leak at exit, or
# resident memory that keeps growing from stage to stage (tools/soak.cpp).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-30}"
mkdir -p "$here/build"
bash "$here/scripts/build.sh" Sanitize -DPARVELO_BENCH=OFF > /dev/null
dir="$here/build/sanitize"
exec "$dir/tools/soak" --game "$dir/src/parvelo" --assets "$here/assets" --minutes "$minutes"
