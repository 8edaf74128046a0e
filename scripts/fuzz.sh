#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz and runs them, each for the given number of seconds, over its corpus.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]     fuzz (default: all, 60 seconds each)
#   scripts/fuzz.sh check [SECONDS]            every input of every corpus once, then
#                                              SECONDS of fuzzing each (default 3): for CI
#   scripts/fuzz.sh list                       the targets
#
# The committed corpus fuzz/corpus/<target>/ is only read; what the fuzzer finds new goes
# to build/fuzz/runs/<target>/corpus/. A crash, hang or leak leaves its input in
# build/fuzz/runs/<target>/ (crash-*, timeout-*, leak-*, oom-*) and the script exits 1
# after running the others. Add such an input to the corpus once its cause is fixed.
# Environment: FUZZ_JOBS (targets run at once; default: half the cores), FUZZ_KEEP_GOING=1
# (a target goes on after a finding, collecting every one it meets), FUZZ_ARGS (more
# libFuzzer flags), PARVELO_FUZZ_LOG=1 (show the game's log).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/fuzz"
what="${1:-all}"
mode=fuzz
if [ "$what" = check ]; then
  mode=check
  what=all
  seconds="${2:-3}"
else
  seconds="${2:-60}"
fi

bash "$here/scripts/setup.sh"
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
    -DPARVELO_FUZZ=ON -DPARVELO_TESTS=OFF -DPARVELO_BENCH=OFF -DPARVELO_SDL=OFF \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" > "$build/build.log" 2>&1 || { tail -n 60 "$build/build.log"; exit 1; }

mapfile -t all < <(grep -v '^$' "$build/fuzz/targets.txt")
if [ "$what" = list ]; then
  printf '%s\n' "${all[@]}"
  exit 0
fi
if [ "$what" = all ]; then
  targets=("${all[@]}")
else
  printf '%s\n' "${all[@]}" | grep -qx "$what" || {
    echo "fuzz.sh: no target \"$what\"; targets: ${all[*]}" >&2
    exit 2
  }
  targets=("$what")
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The inputs a run left behind: crashes, hangs, leaks, memory blow-ups.
findings() {
  find "$1" -maxdepth 1 -newer "$1/started" \
    \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \)
}

# One target: reads its committed corpus, writes new inputs to its own scratch folder.
run_one() {
  local name="$1" runs="$build/runs/$1"
  local corpus="$here/fuzz/corpus/$name" dict="$here/fuzz/dict/$name.dict"
  mkdir -p "$runs/corpus" "$corpus"
  rm -f "$runs/check.log" "$runs/fuzz.log" "$runs/status"
  touch "$runs/started"
  local args=(-artifact_prefix="$runs/" -timeout=10 -rss_limit_mb=2048 -max_len=16384
              -print_final_stats=1)
  [ -f "$dict" ] && args+=(-dict="$dict")
  # shellcheck disable=SC2206
  args+=(${FUZZ_ARGS:-})
  local search=()
  [ "${FUZZ_KEEP_GOING:-0}" = 1 ] &&
    search=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  if [ "$mode" = check ]; then
    # Each committed input once (regressions), then a short search.
    if ! "$build/fuzz/fuzz_$name" "${args[@]}" -runs=0 "$corpus" > "$runs/check.log" 2>&1; then
      echo 1 > "$runs/status"
      return
    fi
  fi
  local status=0
  "$build/fuzz/fuzz_$name" "${args[@]}" "${search[@]}" -max_total_time="$seconds" \
    "$runs/corpus" "$corpus" > "$runs/fuzz.log" 2>&1 || status=$?
  echo "$status" > "$runs/status"
}

jobs="${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_one "$name" &
done
wait

failed=()
printf '%-16s %8s %12s %8s  %s\n' target seconds executions corpus result
for name in "${targets[@]}"; do
  runs="$build/runs/$name"
  status="$(cat "$runs/status" 2>/dev/null || echo 1)"
  log="$runs/fuzz.log"
  [ -s "$log" ] || log="$runs/check.log"
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)"
  [ -n "$execs" ] || execs="$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)"
  units="$(grep -o 'corp: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  found="$(findings "$runs" | wc -l)"
  if [ "$status" -eq 0 ] && [ "$found" -eq 0 ]; then
    result=ok
  else
    why="$(grep -m1 -E 'ERROR: |fuzz check failed|runtime error' "$log" || echo "exit $status")"
    result="FAILED ($found inputs): $why"
    failed+=("$name")
  fi
  printf '%-16s %8s %12s %8s  %s\n' "$name" "$seconds" "${execs:--}" "${units:--}" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo
  for name in "${failed[@]}"; do
    echo "== $name: build/fuzz/runs/$name/ (logs: check.log, fuzz.log)"
    findings "$build/runs/$name" | sed 's/^/   /'
  done
  exit 1
fi
