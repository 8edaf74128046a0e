#!/usr/bin/env bash
# Lets the bot play every stage with several seeds at three mistake rates and prints the
# table of docs/difficulty.md, the checks of the curve, and the stages most alike; writes
# the curve's picture and every pair's likeness beside it:
#   scripts/difficulty.sh [SEEDS] [OUT]
# (default 16 seeds, 1 to SEEDS; OUT defaults to docs/difficulty, holding curve.svg and
# likeness.csv). Builds Release first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seeds="${1:-16}"
out="${2:-$here/docs/difficulty}"
rates=(0 0.1 0.2)
game="$here/build/release/src/parvelo"
bash "$here/scripts/build.sh" Release > /dev/null
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

play() {  # seed, rate
  local data
  data="$(mktemp -d -p "$work")"
  local extra=()
  if [ "$2" != 0 ]; then extra=(--bot-mistakes "$2"); fi
  "$game" --headless --autoplay 1-60 --seed "$1" --data-dir "$data" --assets "$here/assets" \
    "${extra[@]}" > "$work/rate$2-seed$1.jsonl" 2> /dev/null
}

jobs=0
for seed in $(seq 1 "$seeds"); do
  for rate in "${rates[@]}"; do
    play "$seed" "$rate" &
    jobs=$((jobs + 1))
    if [ "$jobs" -ge 6 ]; then
      wait
      jobs=0
    fi
  done
done
wait

python3 - "$work" "$seeds" "$here/assets/Json" "$out" "${rates[@]}" <<'EOF'
import collections, itertools, json, sys

work, seeds, tables, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rates = sys.argv[5:]
stages = json.load(open(f"{tables}/Stage/StageData.json", encoding="utf-8"))
names = {row["id"]: row["name"] for row in stages}
chapters = [[int(s) for s in row["stageIds"].split(",")]
            for row in json.load(open(f"{tables}/Stage/ChapterData.json", encoding="utf-8"))]

def results(rate):
    by_stage = collections.defaultdict(list)
    for seed in range(1, seeds + 1):
        for line in open(f"{work}/rate{rate}-seed{seed}.jsonl", encoding="utf-8"):
            row = json.loads(line)
            if "stage" in row:
                by_stage[row["stage"]].append(row)
    return by_stage

runs = {rate: results(rate) for rate in rates}
careful, slips = runs[rates[0]], runs[rates[1]]
mean = lambda values: sum(values) / len(values) if values else 0
wins = lambda rate, stage: sum(r["result"] == "win" for r in runs[rate].get(stage, []))
hearts = lambda stage: mean([r.get("hearts", 0) for r in slips.get(stage, [])])

print(f"| stage | name | wins of {seeds}, careful | wins with mistakes {rates[1]} "
      f"| wins with mistakes {rates[2]} | hearts left (mean, mistakes {rates[1]}) "
      f"| game seconds (mean, careful) |")
print("|---:|---|---:|---:|---:|---:|---:|")
for stage in sorted(careful):
    seconds = mean([r.get("seconds", 0) for r in careful[stage]])
    print(f"| {stage} | {names.get(stage, '')} | {wins(rates[0], stage)} | {wins(rates[1], stage)} "
          f"| {wins(rates[2], stage)} | {hearts(stage):.1f} | {seconds:.0f} |")

# The curve's rules, judged at the middle mistake rate: a stage is harder than another
# when it is won fewer times, or as often with fewer hearts left.
hardness = lambda stage: (-wins(rates[1], stage), -hearts(stage))
checks = []
first = chapters[0]
checks.append((f"every stage of chapter 1 won on at least {seeds - 1} of {seeds} with mistakes",
               all(wins(rates[1], s) >= seeds - 1 for s in first)))
for index, chapter in enumerate(chapters[1:], start=2):
    last = wins(rates[1], chapter[-1])
    checks.append((f"chapter {index} ends on {last} of {seeds} (6 to 10)", 6 <= last <= 10))
    previous = chapters[index - 2][-1]
    checks.append((f"chapter {index} starts easier than chapter {index - 1} ended",
                   hardness(chapter[0]) < hardness(previous)))
    checks.append((f"chapter {index} ends harder than it began",
                   hardness(chapter[-1]) > hardness(chapter[0])))
every = sorted(careful)
hardest = sorted(every, key=hardness, reverse=True)[:3]
checks.append((f"stage {every[-1]} among the hardest three ({', '.join(map(str, hardest))})",
               every[-1] in hardest))
least = min(wins(rates[0], s) for s in every)
checks.append((f"the careful bot wins every stage on at least 14 of {seeds} (least: {least})",
               least >= 14))
print()
for text, ok in checks:
    print(f"- {'yes' if ok else 'NO'}: {text}")

# How alike two stages are, as the data check measures it: shapes in both pools over
# shapes in either, cars in both lists over cars in either (repeats counted), and their mean.
def shared(a, b):
    ca, cb = collections.Counter(a), collections.Counter(b)
    either = sum((ca | cb).values())
    return 1.0 if either == 0 else sum((ca & cb).values()) / either
ids = lambda text: [int(p) for p in text.split(",") if p.strip()]
pairs = []
for a, b in itertools.combinations(stages, 2):
    pool = shared(set(ids(a["blockIDs"])), set(ids(b["blockIDs"])))
    cars = shared(ids(a["baseIDs"]), ids(b["baseIDs"]))
    pairs.append((round((pool + cars) / 2, 3), a["id"], b["id"], round(pool, 3), round(cars, 3)))
pairs.sort(reverse=True)
with open(f"{out}/likeness.csv", "w", encoding="utf-8") as f:
    f.write("stage,other,pool,cars,likeness\n")
    for like, a, b, pool, cars in sorted(pairs, key=lambda p: (p[1], p[2])):
        f.write(f"{a},{b},{pool},{cars},{like}\n")
print()
print("The most alike stages (likeness = mean of pool and cars; the data check warns from 0.8):")
print()
print("| stages | pool | cars | likeness |")
print("|---|---:|---:|---:|")
for like, a, b, pool, cars in pairs[:10]:
    print(f"| {a} and {b} | {pool:.2f} | {cars:.2f} | {like:.2f} |")

# The picture: wins by stage, one line a mistake rate, chapters marked.
width, height, left, right, top, bottom = 960, 360, 48, 12, 36, 40
plot_w, plot_h = width - left - right, height - top - bottom
count = len(every)
x = lambda i: left + plot_w * (i + 0.5) / count
y = lambda w: top + plot_h * (1 - w / seeds)
colours = ["#33658A", "#F6AE2D", "#F26419"]
svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
       f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="12">',
       f'<rect width="{width}" height="{height}" fill="#FFFFFF"/>']
for w in range(0, seeds + 1, 4):
    svg.append(f'<line x1="{left}" y1="{y(w):.1f}" x2="{width - right}" y2="{y(w):.1f}" '
               f'stroke="#DDDDDD"/>')
    svg.append(f'<text x="{left - 6}" y="{y(w) + 4:.1f}" text-anchor="end">{w}</text>')
for chapter in chapters:
    i = every.index(chapter[0]) if chapter[0] in every else 0
    edge = left + plot_w * i / count
    svg.append(f'<line x1="{edge:.1f}" y1="{top}" x2="{edge:.1f}" y2="{height - bottom}" '
               f'stroke="#999999" stroke-dasharray="4 3"/>')
    svg.append(f'<text x="{edge + 4:.1f}" y="{height - bottom + 16}">{chapter[0]}</text>')
for colour, rate in zip(colours, rates):
    points = " ".join(f"{x(i):.1f},{y(wins(rate, s)):.1f}" for i, s in enumerate(every))
    svg.append(f'<polyline points="{points}" fill="none" stroke="{colour}" stroke-width="2.5"/>')
for k, (colour, rate) in enumerate(zip(colours, rates)):
    label = "careful" if rate == "0" else f"mistakes {rate}"
    svg.append(f'<rect x="{left + 10 + k * 150}" y="10" width="14" height="14" fill="{colour}"/>')
    svg.append(f'<text x="{left + 30 + k * 150}" y="22">{label}</text>')
svg.append(f'<text x="{width - right}" y="22" text-anchor="end">wins of {seeds} by stage</text>')
svg.append(f'<text x="{left + plot_w / 2:.0f}" y="{height - 6}" text-anchor="middle">'
           f'stage (dashes: first stage of each chapter)</text>')
svg.append("</svg>")
with open(f"{out}/curve.svg", "w", encoding="utf-8") as f:
    f.write("\n".join(svg) + "\n")
print()
print(f"Seeds 1 to {seeds}; mistake rates {', '.join(rates)} (`--bot-mistakes`). "
      "The picture is curve.svg, every pair's likeness likeness.csv.")
EOF
