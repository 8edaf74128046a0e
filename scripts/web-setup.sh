#!/usr/bin/env bash
# Installs what the web build and its browser tests need beyond scripts/setup.sh (Debian 12,
# as root): emscripten, the tools that make the site, and Chromium for the tests. Adds a
# source entry for Debian's own mirror, since the web libraries are built from source
# packages. Does nothing when everything is already there.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

packages=(emscripten binaryen dpkg-dev python3-fonttools librsvg2-bin zopfli fontconfig vorbis-tools chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Source packages come from the mirror apt already uses for Debian itself.
src_list=/etc/apt/sources.list.d/parvelo-deb-src.sources
update=
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee "$src_list" >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee "$src_list" >/dev/null
  fi
  update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ -n "$update" ]; then
  [ ${#missing[@]} -gt 0 ] && echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"
  fi
fi
