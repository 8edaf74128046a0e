#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a Debug build with warnings as
# errors, once under AddressSanitizer and UndefinedBehaviorSanitizer; then the web build
# in headless Chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
mkdir -p "$here/build"
jobs="$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

echo "== Debug build, warnings as errors"
bash "$here/scripts/build.sh" Debug -DPARVELO_WERROR=ON
ctest --test-dir "$here/build/debug" --output-on-failure -j "$jobs"

echo "== Sanitizer build (address, undefined behaviour)"
bash "$here/scripts/build.sh" Sanitize -DPARVELO_WERROR=ON -DPARVELO_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$here/build/sanitize" --output-on-failure -j "$jobs"

echo "== Shipped data and a short headless run"
"$here/build/debug/src/parvelo" --validate-data --assets "$here/assets"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
"$here/build/sanitize/src/parvelo" --headless --seconds 5 --assets "$here/assets" --data-dir "$data"

echo "== Kills at random moments (a short kill test)"
PARVELO_KILLTEST_BUILD=Debug bash "$here/scripts/killtest.sh" 50

echo "== Fuzz targets over their corpora, a few seconds each"
bash "$here/scripts/fuzz.sh" check 2

# The web build and its browser tests (the libraries are built from Debian's sources
# once and kept in the cache folder). PARVELO_WEB_TESTS=0 leaves them out.
if [ "${PARVELO_WEB_TESTS:-1}" = 1 ]; then
  echo "== The web build in headless Chromium"
  bash "$here/scripts/web.sh"
  (cd "$here/tests/web" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
  PARVELO_NATIVE="$here/build/debug/src/parvelo" PARVELO_WEB_SITE="$here/build/web" \
    node --test "$here/tests/web/"
fi
