#!/usr/bin/env bash
# Installs what building and testing Zamotron needs, on Debian, as root.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null; then SUDO=sudo; fi
PACKAGES=(cmake g++ make pkg-config zlib1g-dev libminizip-dev libsdl1.2-dev libvorbis-dev
  libgtest-dev cc65 python3 xvfb x11-apps x11-utils xdotool libxtst6 imagemagick pngcheck sox clang libclang-rt-14-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
