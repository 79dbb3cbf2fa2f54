#!/usr/bin/env bash
# Installs every Debian package Tapegrove needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev libqt6svg6 qt6-translations-l10n
  libgl-dev libxkbcommon-dev
  libssl-dev zlib1g-dev libzip-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  sox python3 python3-olefile python3-mido libxml2-utils unzip zip jq
  pulseaudio pulseaudio-utils xvfb
  eject
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
