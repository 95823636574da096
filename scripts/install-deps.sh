#!/usr/bin/env bash
# Installs the Debian packages Mirabo needs to build, run and test.
# Idempotent: when every package is present it only checks and returns.
set -eu
packages=(
  build-essential cmake pkg-config ccache
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-gfx-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libx11-dev
  zlib1g-dev libmpfr-dev libsleef-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick ffmpeg
  xvfb xauth xdotool x11-utils
  # SDL's X11 message box asks the X server for a "-*-*-medium-r-normal--*-120-*" core font;
  # a server with only its built-in fonts has none, and the box then fails at once.
  xfonts-base
  desktop-file-utils appstream man-db groff-base bash-completion
  clang-14 libclang-rt-14-dev clang
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
