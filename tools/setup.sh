#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing.
# "tools/setup.sh bench" adds what the benchmarks in bench/ compare with.
set -euo pipefail
packages=(build-essential cmake pkg-config ccache libsdl2-dev libgles-dev libegl-dev
          libgl1-mesa-dri libegl-mesa0 libgtest-dev zlib1g-dev sox)
# Outside code and tools the picture tests check against.
packages+=(libjpeg62-turbo-dev libsquish-dev imagemagick)
for what in "$@"; do
  case "$what" in
    bench) packages+=(libbenchmark-dev liblz4-dev libimagequant-dev libeigen3-dev liblua5.4-dev libsndfile1-dev
                  libturbojpeg0-dev libgif-dev libsdl2-image-dev libbullet-dev libassimp-dev assimp-testmodels) ;;
    *) echo "setup.sh: unknown set '$what' (known: bench)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
