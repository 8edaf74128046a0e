#!/usr/bin/env bash
# Lets the bot play every stage with several seeds and prints the table of
# docs/difficulty.md: scripts/difficulty.sh [SEEDS] [MISTAKE_RATE]
# (default 16 seeds, 1 to SEEDS, and a mistake rate of 0.1 for the hearts column).
# Builds Release first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seeds="${1:-16}"
rate="${2:-0.1}"
game="$here/build/release/src/parvelo"
bash "$here/scripts/build.sh" Release > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

play() {  # seed, output file, extra arguments
  local data
  data="$(mktemp -d -p "$work")"
  "$game" --headless --autoplay 1-60 --seed "$1" --data-dir "$data" --assets "$here/assets" \
    "${@:3}" > "$2" 2> /dev/null
}

jobs=0
for seed in $(seq 1 "$seeds"); do
  play "$seed" "$work/careful-$seed.jsonl" &
  play "$seed" "$work/mistakes-$seed.jsonl" --bot-mistakes "$rate" &
  jobs=$((jobs + 2))
  if [ "$jobs" -ge 8 ]; then
    wait
    jobs=0
  fi
done
wait

python3 - "$work" "$seeds" "$rate" "$here/assets/Json/Stage/StageData.json" <<'EOF'
import collections, json, sys

work, seeds, rate, stage_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
names = {row["id"]: row["name"] for row in json.load(open(stage_file, encoding="utf-8"))}

def results(kind):
    by_stage = collections.defaultdict(list)
    for seed in range(1, seeds + 1):
        for line in open(f"{work}/{kind}-{seed}.jsonl", encoding="utf-8"):
            row = json.loads(line)
            if "stage" in row:
                by_stage[row["stage"]].append(row)
    return by_stage

careful, mistakes = results("careful"), results("mistakes")
mean = lambda values: sum(values) / len(values) if values else 0
print(f"| stage | name | wins of {seeds} | wins of {seeds} with mistakes "
      f"| hearts left (mean, with mistakes) | game seconds (mean) |")
print("|---:|---|---:|---:|---:|---:|")
for stage in sorted(careful):
    plain, slips = careful[stage], mistakes.get(stage, [])
    wins = sum(r["result"] == "win" for r in plain)
    slip_wins = sum(r["result"] == "win" for r in slips)
    hearts = mean([r.get("hearts", 0) for r in slips])
    seconds = mean([r.get("seconds", 0) for r in plain])
    print(f"| {stage} | {names.get(stage, '')} | {wins} | {slip_wins} | {hearts:.1f} | {seconds:.0f} |")
print()
print(f"Mistake rate {rate} (`--bot-mistakes {rate}`), seeds 1 to {seeds}.")
EOF
