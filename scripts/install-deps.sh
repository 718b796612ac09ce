#!/usr/bin/env bash
# Installs, from Debian's packages, everything the project needs to build,
# run and test. Packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  # The linker the build uses when present: several times faster.
  lld
  # One clang with the sanitizer and fuzzer runtime of its own version.
  clang-14 libclang-rt-14-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0 libegl1 libgles2
  libopenal-dev libopenal1
  libbullet-dev liblua5.1-0-dev libstb-dev libjpeg-dev fonts-dejavu-core
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
