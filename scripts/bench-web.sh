#!/usr/bin/env bash
# The web build's rows of the benchmark table (scripts/bench.sh calls it once the Release
# build is there): builds the site and the frame benchmark for the page, then measures the
# download, the first frame in headless Chromium, and the game's own work in a busy stage
# frame in the page beside the desktop's (build/release/bench/frame_cost).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/web.sh" >/dev/null
export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}" NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --build "$here/build/web-obj/build" --target frame_cost >/dev/null
(cd "$here/tests/web" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
native="$here/build/release/bench/frame_cost"
[ -x "$native" ] || native=
node "$here/bench/web/web_bench.mjs" "$here/build/web" "${1:-5}" "$here/build/web-obj/build/src" $native
