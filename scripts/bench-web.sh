#!/usr/bin/env bash
# The web build's rows of the benchmark table (scripts/bench.sh calls it): builds the site,
# then measures its download and its first frame in headless Chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/web.sh" >/dev/null
(cd "$here/tests/web" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
node "$here/bench/web/web_bench.mjs" "$here/build/web" "${1:-5}"
