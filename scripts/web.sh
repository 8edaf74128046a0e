#!/usr/bin/env bash
# Builds the game for phone browsers and writes the site to build/web/: the page, the
# game (.js, .wasm, .data), the manifest, the service worker and the icons.
# Usage: scripts/web.sh [--serve [PORT]]   (--serve: then serves the site on localhost)
#
# The libraries the game needs are built once from Debian's source packages into a
# cache folder ($PARVELO_CACHE, else $XDG_CACHE_HOME/parvelo, else ~/.cache/parvelo),
# named by a key of everything that builds them; a later run with the same key reuses it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
serve=
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve)
      serve=1
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then
        port="$2"
        shift
      fi
      ;;
    *)
      echo "usage: scripts/web.sh [--serve [PORT]]" >&2
      exit 2
      ;;
  esac
  shift
done

# The desktop packages first: their -dev packages name the versions the web build uses.
bash "$here/scripts/setup.sh"
bash "$here/scripts/web-setup.sh"

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
[ -x /usr/bin/python3 ] && export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
python=/usr/bin/python3  # Debian's, with fontTools
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"

# ---- the sysroot, once per key
key="$( {
  cat "$here/scripts/web-sysroot.sh"
  emcc --version | head -1
  dpkg-query -W libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev \
    libogg-dev libfreetype-dev nlohmann-json3-dev
} | sha256sum | cut -c1-16)"
cache="${PARVELO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/parvelo}"
sysroot="$cache/web-sysroot-$key"
if [ ! -d "$sysroot" ]; then
  echo "== Building the web libraries (once) into $sysroot"
  bash "$here/scripts/web-sysroot.sh" "$sysroot"
fi

obj="$here/build/web-obj"
site="$here/build/web"
mkdir -p "$obj"

# ---- the font, cut down to the characters the game can show
# SDL_ttf draws each character's glyph from the character map, with no shaping: the layout
# tables (substitutions, positioning), the vertical metrics and all names but the family's and
# the style's stay out, and not one drawn pixel changes.
font_src="$(fc-match -f '%{file}' 'WenQuanYi Micro Hei' 2>/dev/null || true)"
[ -f "$font_src" ] || font_src=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
chars="$obj/font-chars.txt"
"$python" - "$here" >"$chars.new" <<'PY'
import pathlib, sys
root = pathlib.Path(sys.argv[1])
seen = set(chr(c) for c in range(0x20, 0x7F))
seen.update("…·—–“”‘’×÷°•←→↑↓★☆✓✔✕、。，：；！？（）《》「」【】％＋－")
files = [p for p in (root / "assets").rglob("*") if p.suffix in (".json", ".txt")]
files += [p for p in (root / "src").rglob("*") if p.suffix in (".cpp", ".hpp")]
for p in files:
    seen.update(c for c in p.read_text(encoding="utf-8", errors="ignore") if ord(c) >= 0x80)
print("".join(sorted(c for c in seen if c.isprintable())))
PY
subset=(--font-number=0 --layout-features= --drop-tables+=GSUB,GPOS,GDEF,vhea,vmtx
  --name-IDs=1,2 --no-hinting --desubroutinize)
# The characters and the options: a change of either cuts the font again.
echo "${subset[*]}" >>"$chars.new"
if ! cmp -s "$chars.new" "$chars" || [ ! -f "$obj/game.ttf" ]; then
  echo "== Cutting the font down to $(head -1 "$chars.new" | wc -m) characters"
  head -1 "$chars.new" >"$chars.text"
  "$python" -m fontTools.subset "$font_src" "${subset[@]}" --text-file="$chars.text" \
    --output-file="$obj/game.ttf"
  rm "$chars.text"
  mv "$chars.new" "$chars"
else
  rm -f "$chars.new"
fi

# ---- the packed resources: the game's assets, with the sound effects as Ogg Vorbis
# (a tenth of the download; the game finds a sound by its name, whatever its kind)
packed="$obj/assets"
rm -rf "$packed.new"
cp -r "$here/assets" "$packed.new"
find "$packed.new" -name '*.md' -delete
# The tables without the whitespace between their tokens (nothing inside a string changes).
"$python" - "$packed.new" <<'PY'
import json, pathlib, re, sys
token = re.compile(r'("(?:\\.|[^"\\])*")|\s+')
for p in pathlib.Path(sys.argv[1]).rglob("*.json"):
    text = p.read_text(encoding="utf-8")
    packed = token.sub(lambda m: m.group(1) or "", text)
    if json.loads(packed) == json.loads(text):
        p.write_text(packed, encoding="utf-8")
PY
find "$packed.new" -name '*.wav' -print0 | while IFS= read -r -d '' wav; do
  oggenc -Q -q 4 -o "${wav%.wav}.ogg" "$wav" && rm "$wav"
done
rm -rf "$packed"
mv "$packed.new" "$packed"

# ---- the game
# The packed files are given to the link; a stamp of their contents relinks when they change.
stamp="$obj/packed.stamp"
{ (cd "$obj" && find assets -type f -print0 | sort -z | xargs -0 sha256sum)
  sha256sum "$here/web/pre.js" "$here/engine/platform/web/"*.js "$obj/game.ttf"; } | sha256sum >"$stamp.new"
cmp -s "$stamp.new" "$stamp" || mv "$stamp.new" "$stamp"
rm -f "$stamp.new"
link_flags="--preload-file $packed@/assets --preload-file $obj/game.ttf@/fonts/game.ttf"
link_flags+=" --pre-js $here/web/pre.js -O2"
# WebGL extensions are asked for by name where the renderer needs one, not all at the
# start: asking for every one the browser has costs a fifth of opening the window.
link_flags+=" -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0"
# Built at -O2, compile and link: a frame's work at -Os/-Oz is three to four times the
# desktop's; the download is kept small by what goes into the pack and the loader.
emcmake cmake -S "$here" -B "$obj/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DPARVELO_TESTS=OFF -DPARVELO_BENCH=OFF -DPARVELO_WEB_SYSROOT="$sysroot" \
  -DPARVELO_ASSETS_DIR=/assets -DPARVELO_WEB_LINK_FLAGS="$link_flags" \
  -DPARVELO_WEB_LINK_DEPENDS="$stamp" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >"$obj/configure.log" 2>&1 || {
  tail -30 "$obj/configure.log" >&2
  exit 1
}
cmake --build "$obj/build" --target parvelo

# ---- the site
game="$obj/build/src"
rm -rf "$site"
mkdir -p "$site"
cp "$game/parvelo.js" "$game/parvelo.wasm" "$game/parvelo.data" "$site/"
cp "$here/web/manifest.webmanifest" "$here/web/icon.svg" "$site/"
rsvg-convert -w 192 -h 192 "$here/web/icon.svg" -o "$site/icon-192.png"
rsvg-convert -w 512 -h 512 "$here/web/icon.svg" -o "$site/icon-512.png"
# The same pixels, compressed harder.
for size in 192 512; do
  zopflipng -y -m "$site/icon-$size.png" "$site/icon-$size.png" >/dev/null
done
# Every file name the page loads carries the build's version, and so does the service
# worker's cache: a new build replaces the old one.
version="$(cat "$site/parvelo.js" "$site/parvelo.wasm" "$site/parvelo.data" | sha256sum | cut -c1-12)"
sed "s/@VERSION@/$version/g" "$here/web/index.html" >"$site/index.html"
sed "s/@VERSION@/$version/g" "$here/web/sw.js" >"$site/sw.js"
echo "== The site is in build/web (version $version)"
for f in parvelo.wasm parvelo.js parvelo.data; do
  printf '  %-14s %9d bytes, %9d gzipped\n' "$f" "$(stat -c %s "$site/$f")" \
    "$(gzip -9 -c "$site/$f" | wc -c)"
done

if [ -n "$serve" ]; then
  echo "== Serving on http://localhost:$port/ (Ctrl-C stops)"
  exec node "$here/web/serve.mjs" "$site" "$port"
fi
