#!/usr/bin/env bash
# Two builds of one web sysroot at once: the second waits for the first's lock, then
# reuses what the first made and builds nothing. Runs in a folder of its own.
# Usage: web_sysroot_lock.sh <scripts/web-sysroot.sh>
set -euo pipefail
script="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
sysroot="$dir/cache/web-sysroot-test"
mkdir -p "$dir/cache"
fail() {
  echo "web_sysroot_lock: $*" >&2
  exit 1
}

# The first run holds the lock while it builds.
exec 9>"$sysroot.lock"
flock 9
mkfifo "$dir/said"
bash "$script" "$sysroot" >"$dir/said" 2>&1 9>&- &
second=$!
exec 8<"$dir/said"
read -r line <&8 || fail "the second run said nothing"
[[ "$line" == *"another run is building $sysroot; waiting for it" ]] ||
  fail "the second run did not wait: $line"

# The first run renames its finished build into place and lets go.
mkdir -p "$sysroot/lib"
touch "$sysroot/lib/libSDL2.a"
exec 9>&-
read -r line <&8 || fail "the second run said nothing after the wait"
[[ "$line" == *"$sysroot is ready" ]] || fail "the second run did not reuse the sysroot: $line"
wait "$second" || fail "the second run failed"
[ -e "$sysroot/lib/libSDL2.a" ] || fail "the second run changed the finished sysroot"
[ ! -e "$sysroot.build" ] || fail "the second run started a build of its own"
echo "web_sysroot_lock: the second run waited and reused the sysroot"
