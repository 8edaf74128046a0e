#!/usr/bin/env bash
# Builds the libraries of the web build into a sysroot for emscripten, from Debian's own
# source packages, at the versions of the desktop build's -dev packages:
#   SDL2 (no threads), SDL2_image (PNG and SVG), FreeType, SDL2_ttf, libogg, libvorbis,
#   SDL2_mixer (Ogg Vorbis and WAV).
# Usage: web-sysroot.sh SYSROOT
# One run at a time builds a given SYSROOT: a run holds SYSROOT.lock while it builds, and
# a second run waits for it, then finds SYSROOT made and reuses it. The libraries are built
# in SYSROOT.build and renamed to SYSROOT once all are there, so SYSROOT is never half made;
# a run that was stopped goes on from the last library it finished.
# scripts/web.sh calls it once for each key of what builds the sysroot and keeps the result.
set -euo pipefail
sysroot="$1"
work="$sysroot.build"
mkdir -p "$(dirname "$sysroot")"
exec 9>"$sysroot.lock"
if ! flock -n 9; then
  echo "web-sysroot: another run is building $sysroot; waiting for it"
  flock 9
fi
if [ -d "$sysroot" ]; then
  echo "web-sysroot: $sysroot is ready"
  exit 0
fi
mkdir -p "$work/src" "$work/root"
prefix="$work/root"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
# emcc's optimiser needs Debian's node modules (acorn); Debian's python runs emcc.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
[ -x /usr/bin/python3 ] && export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"

srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }
version() { dpkg-query -W -f='${Version}' "$1"; }

# Fetch and unpack one source package at the version the desktop build uses.
fetch() {
  local src="$1" bin="$2"
  [ -n "$(srcdir "$src")" ] && return
  (cd "$work/src" && apt-get source -qq "$src=$(version "$bin")" >/dev/null 2>&1) || {
    echo "web-sysroot: cannot fetch the source package $src=$(version "$bin")" >&2
    exit 1
  }
}

# emcmake points CMake's emulator at node with flags that node 20 refuses; plain node runs
# the try_run checks.
build() {
  local dir="$1"
  shift
  [ -e "$dir/_installed" ] && return
  rm -rf "$dir/_build"
  emcmake cmake -S "$dir" -B "$dir/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
    -DCMAKE_POLICY_DEFAULT_CMP0077=NEW -DSDL2_DIR="$prefix/lib/cmake/SDL2" "$@" >"$dir/_configure.log" 2>&1 || {
    tail -40 "$dir/_configure.log" >&2
    echo "web-sysroot: configuring $dir failed" >&2
    exit 1
  }
  cmake --build "$dir/_build" -j "$jobs" >"$dir/_build.log" 2>&1 || {
    tail -40 "$dir/_build.log" >&2
    echo "web-sysroot: building $dir failed" >&2
    exit 1
  }
  cmake --install "$dir/_build" >/dev/null
  touch "$dir/_installed"
}

fetch libsdl2 libsdl2-dev
fetch libsdl2-image libsdl2-image-dev
fetch freetype libfreetype-dev
fetch libsdl2-ttf libsdl2-ttf-dev
fetch libogg libogg-dev
fetch libvorbis libvorbis-dev
fetch libsdl2-mixer libsdl2-mixer-dev

echo "web-sysroot: SDL2"
# SDL's own character conversion in place of the C library's iconv, whose tables of East Asian
# encodings are 140 KB of the module (the game's text is UTF-8 throughout), and no YUV pictures
# or run-length-coded surfaces (the game makes neither).
build "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
  -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_SYSTEM_ICONV=OFF \
  -DCMAKE_C_FLAGS="-DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0"
echo "web-sysroot: FreeType"
# Only the modules the game's TrueType font needs (FreeType's CMake build registers those
# this file lists, and leaves the other font formats out of the link): a smaller download.
cat >"$(srcdir freetype)/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
# Nor what that font does not use: its outlines are unhinted (the subset drops the hints), so the
# auto-hinter places them and the bytecode interpreter never runs; no variations, embedded
# bitmaps, colour layers, OpenType-SVG, WOFF (the gzip reader), Mac resource forks or
# incremental loading; glyph names without the table from names to characters (for fonts
# without a character map); no Indic scripts for the auto-hinter, no LCD filtering.
options="$(srcdir freetype)/include/freetype/config/ftoption.h"
for option in FT_CONFIG_OPTION_SUBPIXEL_RENDERING FT_CONFIG_OPTION_USE_LZW \
  FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_MAC_FONTS \
  FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG \
  TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_COLOR_LAYERS \
  TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF \
  AF_CONFIG_OPTION_INDIC; do
  sed -i -E "s|^#define ${option}( .*)?\$|/* #undef ${option} (not in the web build) */|" "$options"
  grep -q "^#define ${option}\b" "$options" && { echo "web-sysroot: cannot turn off $option" >&2; exit 1; }
done
build "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
echo "web-sysroot: libogg"
# CMake cannot read type sizes out of a wasm test program: give wasm32's.
sizes=()
for t in INT16:2 UINT16:2 U_INT16:2 INT32:4 UINT32:4 U_INT32:4 INT64:8 SHORT:2 INT:4 LONG:4 \
  LONG_LONG:8; do
  sizes+=("-DHAVE_${t%%:*}_SIZE=TRUE" "-D${t%%:*}_SIZE=${t##*:}")
done
build "$(srcdir libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF "${sizes[@]}"
echo "web-sysroot: libvorbis"
build "$(srcdir libvorbis)" -DBUILD_TESTING=OFF
echo "web-sysroot: SDL2_image"
build "$(srcdir libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
echo "web-sysroot: SDL2_ttf"
build "$(srcdir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_HARFBUZZ=OFF
echo "web-sysroot: SDL2_mixer"
build "$(srcdir libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_VORBIS_VORBISFILE_SHARED=OFF -DSDL2MIXER_WAVE=ON \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_CMD=OFF

# The JSON library is header-only: a copy of Debian's headers.
cp -r "$(dpkg -L nlohmann-json3-dev | grep -m1 '/include/nlohmann$')" "$prefix/include/"

mv -T "$prefix" "$sysroot"
rm -rf "$work"
echo "web-sysroot: done"
