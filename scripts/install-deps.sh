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
  # fonts (the editor's Material Icons come from Debian; Font Awesome 5 from npm, below)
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

# The editor's icon font Font Awesome 5.11.2 Free Solid: Debian's fonts-font-awesome is 4.7 and
# lacks many of the icons, so the font file is taken from the npm package of that version and
# installed where the editor looks for it (editor/EditorImGui.cpp). The file is checked against
# its known digest before it is installed.
fa_dir=/usr/local/share/fonts/fontawesome-free-5.11.2
fa_file="$fa_dir/fa-solid-900.ttf"
fa_sha256=20656d1a8f2ea44e36c2b8354d15c4db21909ee5140b0224f74f92477e0899f7
if [ ! -f "$fa_file" ] || ! echo "$fa_sha256  $fa_file" | sha256sum -c --status; then
  echo "install-deps: fetching Font Awesome 5.11.2 Free Solid from npm"
  if ! command -v npm >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends npm
  fi
  fa_tmp="$(mktemp -d)"
  trap 'rm -rf "$fa_tmp"' EXIT
  (cd "$fa_tmp" && npm pack --silent @fortawesome/fontawesome-free@5.11.2 >/dev/null)
  tar -xzf "$fa_tmp/fortawesome-fontawesome-free-5.11.2.tgz" -C "$fa_tmp" package/webfonts/fa-solid-900.ttf
  echo "$fa_sha256  $fa_tmp/package/webfonts/fa-solid-900.ttf" | sha256sum -c --status
  $SUDO install -D -m 0644 "$fa_tmp/package/webfonts/fa-solid-900.ttf" "$fa_file"
  rm -rf "$fa_tmp"
  trap - EXIT
fi
