#!/usr/bin/env bash
# The screen walk (docs/walk/screens.txt) in English and in Chinese, on a
# 1080x1920 and a 1080x2340 screen, drawn by the real renderer without a
# display. Pictures go to OUT/<lang>/<size>/ (default build/walk). Builds the
# game first.
#
#   scripts/walk.sh [OUT]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$here/build/walk}")"
bash "$here/scripts/build.sh" Release > /dev/null
[ -n "${WALK_GAME:-}" ] && game="$WALK_GAME" || 
game="$here/build/release/src/parvelo"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
status=0
for lang in en zh; do
for size in 1080x1920 1080x2340; do
  dir="$out/$lang/$size"
  rm -rf "$dir"
  mkdir -p "$dir/data/Datas"
  # A new player whose timed reward has built up for three hours, and a damaged
  # bag: the walk opens on the tip that reports it.
  since="$(date -u -d '3 hours ago' +%Y-%m-%dT%H:%M:%S.0000000+00:00)"
  printf '{"stageData":{},"passGuides":{},"getChapterBox":{},"isShowPhone":true,"showTime":"%s","totalXP":0,"lastGetTimeReword":"%s","isGetInitGuid":false}' \
    "$since" "$since" > "$dir/data/Datas/PlayerData.json"
  printf '[{"id": 50002, "num": ' > "$dir/data/Datas/Knapsack.json"
  echo "== $lang $size"
  if (cd "$dir" && "$game" --window "$size" --lang "$lang" --seed 1 --data-dir data --assets "$here/assets" \
        --script "$here/docs/walk/screens.txt" > walk.log 2>&1); then
    echo "$(ls "$dir"/*.png | wc -l) pictures in $dir"
  else
    echo "the walk in $lang on $size failed:" >&2
    grep -v '^[^a-z{]' "$dir/walk.log" | tail -n 5 >&2
    status=1
  fi
done
done
exit $status
