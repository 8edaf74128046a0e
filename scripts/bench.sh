#!/usr/bin/env bash
# Builds Release and measures the game in one go: start-up, frame cost, idle CPU
# use, simulation speed, memory, loading and saving. Prints one table, each
# figure beside its reference taken in the same run, with its aim and a mark.
#
#   bash scripts/bench.sh
#
# Needs what scripts/setup.sh installs (Xvfb gives the windowed runs a display
# of their own). Takes a minute or two once the build is there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

bash "$here/scripts/build.sh" Release > /dev/null
release="$here/build/release"
game="$release/src/parvelo"
benches="$release/bench"
measure=(python3 "$here/bench/measure.py")
for program in "$game" "$benches/floor_program" "$benches/frame_cost" "$benches/window_stage" \
  "$benches/tables_bench" "$benches/save_bench"; do
  [ -x "$program" ] || { echo "bench: $program was not built" >&2; exit 1; }
done

# Scratch space on the build's disk (saves are flushed to a real disk).
work="$(mktemp -d "$release/bench-run.XXXXXX")"
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export SDL_AUDIODRIVER=dummy
figures="$work/figures"
: > "$figures"
note() { echo "$1 $2" >> "$figures"; }
say() { echo "bench: $*" >&2; }

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One field of the line "name value" in a file.
field() { awk -v k="$2" '$1 == k { print $2; exit }' "$1"; }

# ---------------------------------------------------------------- start-up
# From launch to the first frame shown (both programs write that moment where
# PARVELO_FIRST_FRAME_MARK says; bench/measure.py reads it), and from there to
# the exit. The game keeps its rasters in the cache folder given here: "warm"
# runs find the menu's pictures there, "cold" runs start with it empty.
say "start-up"
# 21 starts of each: a start's time wanders by a third from one to the next on a shared
# machine, and a median of fewer moves with it.
runs=21
mkdir -p "$work/start"
# The web build's libraries stay in the user's own cache folder, built once.
export PARVELO_CACHE="${PARVELO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/parvelo}"
export XDG_CACHE_HOME="$work/cache"
SDL_VIDEODRIVER=offscreen "$game" --data-dir "$work/start" --frames 1 > /dev/null  # saves made once
# "wall cpu rss status first_frame first_frame_cpu"
#   -> "first_frame_ms shutdown_ms cpu_ms first_frame_cpu_ms"
startup_fields() { awk '{ print $5 * 1000, ($1 - $5) * 1000, $2 * 1000, $6 * 1000 }'; }
for _ in $(seq $runs); do
  SDL_VIDEODRIVER=offscreen "${measure[@]}" /dev/null "$game" --data-dir "$work/start" --frames 1 |
    startup_fields >> "$work/start.game"
  rm -rf "$work/cache"
  SDL_VIDEODRIVER=offscreen "${measure[@]}" /dev/null "$game" --data-dir "$work/start" --frames 1 |
    startup_fields >> "$work/start.cold"
  SDL_VIDEODRIVER=offscreen "${measure[@]}" /dev/null "$benches/floor_program" 1 |
    startup_fields >> "$work/start.floor"
done
column() { awk -v c="$2" '{ print $c }' "$1" | median; }
note startup_ms "$(column "$work/start.game" 1)"
note startup_shutdown_ms "$(column "$work/start.game" 2)"
note startup_cpu_ms "$(column "$work/start.game" 3)"
note startup_cold_ms "$(column "$work/start.cold" 1)"
note startup_cold_cpu_ms "$(column "$work/start.cold" 3)"
note startup_floor_ms "$(column "$work/start.floor" 1)"
note startup_floor_shutdown_ms "$(column "$work/start.floor" 2)"
note startup_floor_cpu_ms "$(column "$work/start.floor" 3)"
note startup_first_cpu_ms "$(column "$work/start.game" 4)"
note startup_cold_first_cpu_ms "$(column "$work/start.cold" 4)"
note startup_floor_first_cpu_ms "$(column "$work/start.floor" 4)"

# ---------------------------------------------------------------- frame cost
say "frame cost"
SDL_VIDEODRIVER=offscreen "$benches/frame_cost" > "$work/frames"
SDL_VIDEODRIVER=offscreen "$benches/floor_program" 600 > "$work/floor"
SDL_VIDEODRIVER=offscreen "$benches/floor_program" 600 --copy > "$work/floor_copy"
for k in busy_frame_ms busy_frame_work_ms busy_icons_on_belt menu_frame_ms menu_drawn_frame_ms; do
  note "$k" "$(field "$work/frames" "$k")"
done
note floor_frame_ms "$(sed -n 's/.*(\([0-9.]*\) us CPU).*/\1/p' "$work/floor" | awk '{ print $1 / 1000 }')"
note floor_copy_frame_ms "$(sed -n 's/.*(\([0-9.]*\) us CPU).*/\1/p' "$work/floor_copy" | awk '{ print $1 / 1000 }')"

# ---------------------------------------------------------------- a display for the windowed runs
say "virtual display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; say "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# ---------------------------------------------------------------- idle
# The windowed game on the main menu for 10 s, after 3 s to start and settle:
# the share of one core it used (utime + stime).
idle_percent() {
  "$game" --data-dir "$1" > "$work/idle.log" 2>&1 &
  local pid=$!
  sleep 3
  local t0 t1
  t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep 10
  t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  kill "$pid"
  wait "$pid" || true
  awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN { print (b - a) / hz / 10 * 100 }'
}
say "idle main menu, 10 s: a new player, then the timed reward's clock ticking"
mkdir -p "$work/idle"
"$game" --data-dir "$work/idle" --frames 1 > /dev/null  # saves made once
note idle_percent "$(idle_percent "$work/idle")"
# Half an hour since the reward was last collected: the menu shows its clock,
# counting every second.
python3 - "$work/idle/Datas/PlayerData.json" << 'EOF_PY'
import datetime, json, sys
path = sys.argv[1]
data = json.load(open(path))
then = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(minutes=30)
data["lastGetTimeReword"] = then.strftime("%Y-%m-%dT%H:%M:%S.0000000+00:00")
json.dump(data, open(path, "w"))
EOF_PY
note idle_clock_percent "$(idle_percent "$work/idle")"

# ---------------------------------------------------------------- memory
say "memory: a windowed stage, the bot over every stage"
"${measure[@]}" "$work/window.out" "$benches/window_stage" 1 > "$work/window.cost" 2> "$work/window.log"
grep -q '"result":"win"' "$work/window.out" || { cat "$work/window.out" >&2; say "the windowed stage was not won"; }
note window_rss_mb "$(awk '{ print $3 / 1024 }' "$work/window.cost")"
note window_renderer "$(field "$work/window.out" renderer)"
"${measure[@]}" "$work/floor_window.out" "$benches/floor_program" 60 --window > "$work/floor_window.cost"
note floor_window_rss_mb "$(awk '{ print $3 / 1024 }' "$work/floor_window.cost")"
# The same on SDL's own software renderer (a display without a GPU). Like a
# player's start after the first, it finds the pictures' rasters in the cache
# folder (the start-up runs and the run above made them); the row below it
# rasterises every picture anew, as a first start does.
"${measure[@]}" "$work/window_sw.out" "$benches/window_stage" 1 --software > "$work/window_sw.cost" 2> "$work/window_sw.log"
grep -q '"result":"win"' "$work/window_sw.out" || { cat "$work/window_sw.out" >&2; say "the windowed stage was not won"; }
note window_sw_rss_mb "$(awk '{ print $3 / 1024 }' "$work/window_sw.cost")"
"${measure[@]}" "$work/window_sw_cold.out" "$benches/window_stage" 1 --software --no-raster-cache > "$work/window_sw_cold.cost" 2> "$work/window_sw_cold.log"
grep -q '"result":"win"' "$work/window_sw_cold.out" || { cat "$work/window_sw_cold.out" >&2; say "the windowed stage was not won"; }
note window_sw_cold_rss_mb "$(awk '{ print $3 / 1024 }' "$work/window_sw_cold.cost")"
"${measure[@]}" /dev/null "$benches/floor_program" 60 --window --software > "$work/floor_window_sw.cost"
note floor_window_sw_rss_mb "$(awk '{ print $3 / 1024 }' "$work/floor_window_sw.cost")"
"${measure[@]}" /dev/null "$game" --headless --autoplay --seed 1 > "$work/bot_all.cost" 2> "$work/bot_all.log"
note bot_rss_mb "$(awk '{ print $3 / 1024 }' "$work/bot_all.cost")"
kill "$xvfb_pid" 2> /dev/null || true
wait "$xvfb_pid" 2> /dev/null || true
xvfb_pid=
unset DISPLAY

# ---------------------------------------------------------------- simulation
say "simulation: the bot on stages 1-30, 3 runs"
for run in 1 2 3; do
  "${measure[@]}" "$work/bot.out" "$game" --headless --autoplay 1-30 --seed 1 > "$work/bot.cost" 2> "$work/bot.log"
  game_seconds=$(python3 -c '
import json, sys
total = 0.0
for line in open(sys.argv[1]):
    line = line.strip()
    if line.startswith("{"):
        row = json.loads(line)
        if "stage" in row and "seconds" in row:
            total += float(row["seconds"])
print(total)' "$work/bot.out")
  awk -v g="$game_seconds" '{ print g / $1, g, $1, g / $2 }' "$work/bot.cost" >> "$work/sim"
done
sort -g "$work/sim" | sed -n 2p > "$work/sim.median"
note sim_speed "$(awk '{ print $1 }' "$work/sim.median")"
note sim_game_s "$(awk '{ print $2 }' "$work/sim.median")"
note sim_wall_s "$(awk '{ print $3 }' "$work/sim.median")"
note sim_cpu_speed "$(awk '{ print $4 }' "$work/sim.median")"

# ---------------------------------------------------------------- loading and saving
say "loading and saving"
gbench() {  # program -> "name milliseconds" per benchmark (wall time, median of 5 repetitions)
  "$@" --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    2> /dev/null | python3 -c '
import json, sys
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print(b["run_name"].split("/")[0], b["real_time"] * scale[b["time_unit"]])'
}
gbench "$benches/tables_bench" > "$work/tables"
(cd "$work" && PARVELO_BENCH_DIR="$work" gbench "$benches/save_bench") > "$work/saves"
note tables_ms "$(field "$work/tables" BM_LoadAllTables)"
note validate_ms "$(field "$work/tables" BM_ValidateAllData)"
note scene_load_ms "$(field "$work/tables" BM_LoadSceneTemplate)"
note scene_build_ms "$(field "$work/tables" BM_InstantiateMainScene)"
note save_player_ms "$(field "$work/saves" BM_SavePlayerData)"
note save_knapsack_ms "$(field "$work/saves" BM_SaveKnapsack)"
note save_settings_ms "$(field "$work/saves" BM_SaveSettings)"

# ---------------------------------------------------------------- the web build
# Download size, first frame in headless Chromium and the game's work in a busy
# frame in the page (scripts/bench-web.sh); its rows stand in the table beside
# the desktop's figures from this run. Without the web toolchain they are left out.
say "the web build"
PARVELO_BENCH_FIGURES="$figures" bash "$here/scripts/bench-web.sh" > "$work/web.rows" 2> "$work/web.log" ||
  say "the web build could not be measured (see scripts/web.sh); its rows are left out"

# ---------------------------------------------------------------- the table
python3 - "$figures" << 'EOF'
import sys

f = {}
for line in open(sys.argv[1]):
    key, _, value = line.strip().partition(" ")
    try:
        f[key] = float(value)
    except ValueError:
        f[key] = value

FRAME = 1000.0 / 60
rows = []


def row(what, figure, reference, relation, aim, ok):
    rows.append((what, figure, reference, relation, aim, "" if ok is None else ("pass" if ok else "MISS")))


def ms(v):
    return f"{v:.3f} ms" if v < 1 else f"{v:.2f} ms" if v < 100 else f"{v:.0f} ms"


s, sf = f["startup_ms"], f["startup_floor_ms"]
row("launch to the first menu frame shown (offscreen, median of 21)", ms(s), f"floor program {ms(sf)}",
    f"{s / sf:.1f}x floor", "within 3.5x floor", s <= 3.5 * sf)
c = f["startup_cold_ms"]
row("  the same with an empty raster cache (a first start)", ms(c), f"floor program {ms(sf)}",
    f"{c / sf:.1f}x floor", "-", None)
fc, fcf = f["startup_first_cpu_ms"], f["startup_floor_first_cpu_ms"]
row("  CPU from launch to that frame (cached / empty cache)",
    f"{ms(fc)} / {ms(f['startup_cold_first_cpu_ms'])}", f"floor program {ms(fcf)}",
    f"{fc / fcf:.1f}x floor", "-", None)
cpu, cpuf = f["startup_cpu_ms"], f["startup_floor_cpu_ms"]
row("  CPU from launch to exit (cached / empty cache)", f"{ms(cpu)} / {ms(f['startup_cold_cpu_ms'])}",
    f"floor program {ms(cpuf)}", f"{cpu / cpuf:.1f}x floor", "-", None)
d, df = f["startup_shutdown_ms"], f["startup_floor_shutdown_ms"]
row("closing down after that frame", ms(d), f"floor program {ms(df)}", f"{d / df:.1f}x floor", "-", None)
b, fl, fc = f["busy_frame_ms"], f["floor_frame_ms"], f["floor_copy_frame_ms"]
row(f"busy stage frame, CPU (belt of {f['busy_icons_on_belt']:.0f}, a parcel held)", ms(b),
    f"floor frame with one full copy {ms(fc)}", f"{b / fc:.1f}x floor, {b / FRAME * 100:.0f}% of 16.7 ms",
    "under 1.2 ms, within 4x", b <= 1.2 and b <= 4 * fc)
bw = f["busy_frame_work_ms"]
row("  of it the game's own work (without SDL's drawing and presenting)", ms(bw), "-",
    f"{bw / FRAME * 100:.0f}% of 16.7 ms", "-", None)
m, md = f["menu_frame_ms"], f["menu_drawn_frame_ms"]
row("idle main menu frame, CPU", ms(m), f"same frame drawn {ms(md)}",
    f"{m / fl:.2f}x floor, {m / FRAME * 100:.1f}% of 16.7 ms", "-", None)
i = f["idle_percent"]
row("windowed main menu left 10 s, CPU of one core", f"{i:.1f}%", "-", "-", "below 2%", i < 2)
i = f["idle_clock_percent"]
row("the same with the reward clock ticking each second", f"{i:.1f}%", "-", "-", "at most 1%", i <= 1)
v = f["sim_speed"]
row("bot on stages 1-30 headless, game s per wall s (median of 3)", f"{v:.0f}x",
    f"{f['sim_game_s']:.0f} game s in {f['sim_wall_s']:.2f} s", f"{f['sim_cpu_speed']:.0f}x per CPU s",
    "over 2000x", v > 2000)
w, wf = f["window_rss_mb"], f["floor_window_rss_mb"]
row(f"peak memory, windowed game playing stage 1 ({f['window_renderer']})", f"{w:.1f} MB",
    f"floor program windowed {wf:.1f} MB", f"{w - wf:+.1f} MB", "under 80 MB", w < 80)
w, wf = f["window_sw_rss_mb"], f["floor_window_sw_rss_mb"]
row("peak memory, the same on the software renderer", f"{w:.1f} MB",
    f"floor program windowed {wf:.1f} MB", f"{w - wf:+.1f} MB", "at most 40 MB", w <= 40)
w = f["window_sw_cold_rss_mb"]
row("  the same with an empty raster cache (a first start)", f"{w:.1f} MB",
    f"floor program windowed {wf:.1f} MB", f"{w - wf:+.1f} MB", "-", None)
h = f["bot_rss_mb"]
row("peak memory, headless bot over every stage", f"{h:.1f} MB", "-", "-", "under 20 MB", h < 20)
t = f["tables_ms"]
row("loading every table", ms(t), f"with the data check {ms(f['validate_ms'])}", "-", "under 5 ms", t < 5)
row("loading the scene template (read and parse)", ms(f["scene_load_ms"]), "-",
    f"{f['scene_load_ms'] / FRAME * 100:.0f}% of 16.7 ms", "-", None)
row("building the main scene from it", ms(f["scene_build_ms"]), "-",
    f"{f['scene_build_ms'] / FRAME * 100:.0f}% of 16.7 ms", "-", None)
for key, name in (("save_player_ms", "PlayerData.json"), ("save_knapsack_ms", "Knapsack.json"),
                  ("save_settings_ms", "Settings.json")):
    v = f[key]
    row(f"one save of {name}, flushes included", ms(v), "-", f"{v / FRAME * 100:.0f}% of 16.7 ms",
        "under 16.7 ms", v < FRAME)

if "web_download_bytes" in f:
    d, raw = f["web_download_bytes"], f["web_download_raw_bytes"]
    # What the server sent, headers included: brotli or gzip, as the browser accepts.
    row("web: bytes a first visit transfers, page and service worker", f"{d / 1e6:.2f} MB",
        f"the files {raw / 1e6:.2f} MB", f"{d / raw * 100:.0f}% of them", "at most 1.4 MB", d <= 1.4e6)
    w = f["web_first_frame_ms"]
    row(f"web: navigation to the map's first frame, headless Chromium, median of {f['web_runs']:.0f}",
        ms(w), f"desktop launch to first frame {ms(s)}", f"{w / s:.1f}x desktop", "within 1000 ms",
        w <= 1000)
    r, rb = f["web_repeat_frame_ms"], f["web_bare_repeat_frame_ms"]
    row("web: first drawn frame, repeat visit", ms(r), f"bare WebGL page {ms(rb)}", f"{r / rb:.1f}x bare",
        "within 1.5x the bare page's", r <= 1.5 * rb)
    w4, w4b = f["web_first_frame_4x_ms"], f["web_bare_first_frame_4x_ms"]
    row("web: first drawn frame, first visit, CPU throttled 4x", ms(w4), f"bare WebGL page {ms(w4b)}",
        f"{w4 / w4b:.1f}x bare", "within 1200 ms", w4 <= 1200)
    p99 = f["web_stage_work_6x_p99_ms"]
    row("web: the game's work per drawn stage frame, 6x throttled, p99", ms(p99),
        f"median {ms(f['web_stage_work_6x_median_ms'])}", f"{p99 / FRAME * 100:.0f}% of 16.7 ms",
        "under 16.7 ms", p99 < FRAME)
    if "web_busy_work_ms" in f:
        ww, wn = f["web_busy_work_ms"], f.get("web_native_busy_work_ms", f["busy_frame_work_ms"])
        row("web: busy stage frame, the game's own work in the page", ms(ww),
            f"desktop {ms(wn)}", f"{ww / wn:.2f}x desktop", "within 2x the desktop's", ww <= 2 * wn)

head = ("measure", "figure", "reference (same run)", "ratio", "aim", "mark")
width = [max(len(r[c]) for r in rows + [head]) for c in range(len(head))]
line = lambda r: "| " + " | ".join(r[c].ljust(width[c]) for c in range(len(head))) + " |"
print(line(head))
print("|" + "|".join("-" * (w + 2) for w in width) + "|")
for r in rows:
    print(line(r))
EOF

