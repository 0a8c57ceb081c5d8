#!/usr/bin/env bash
# Installs every Debian package the project needs, when it is missing, and the files the
# demo project takes from them. Safe to run again: it installs nothing that is present.
set -euo pipefail

PACKAGES=(
  # build and test tools
  build-essential cmake ninja-build pkg-config ccache git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth mesa-utils imagemagick sox libsox-fmt-all vorbis-tools
  # libraries
  librttr-dev rapidjson-dev libspdlog-dev libfmt-dev libglm-dev
  libsdl2-dev libgl-dev libegl-dev libegl1-mesa-dev libgl1-mesa-dri libglew-dev libfreetype-dev
  libbullet-dev libimgui-dev libopenal-dev libvorbis-dev
  mono-devel mono-mcs libmono-2.0-dev
  libassimp-dev libstb-dev
  # fonts
  fonts-dejavu-core fonts-material-design-icons-iconfont
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The demo project's text font comes from Debian's fonts-dejavu-core.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$root/Assets/FreeTypeFont"
if [ ! -f "$root/Assets/FreeTypeFont/DejaVuSans.ttf" ]; then
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$root/Assets/FreeTypeFont/DejaVuSans.ttf"
fi
