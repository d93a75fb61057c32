#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing.
# "tools/setup.sh bench" adds what the benchmarks in bench/ compare with.
set -euo pipefail
packages=(build-essential cmake pkg-config ccache libsdl2-dev libgles-dev libegl-dev
          libgl1-mesa-dri libegl-mesa0 libgtest-dev zlib1g-dev sox)
# Outside code and tools the picture tests check against.
packages+=(libjpeg62-turbo-dev libsquish-dev imagemagick)
# Checkers of the HTML the help writer tests write.
packages+=(tidy python3-html5lib)
# Real meshes the mesh object tests read through Assimp.
packages+=(libassimp-dev assimp-testmodels assimp-utils)
# Shortest paths the way-table tests check routes against.
packages+=(python3-networkx)
# The checked build is clang's: its sanitizer and libFuzzer runtimes, and
# llvm-symbolizer for readable reports.
packages+=(clang libclang-rt-dev llvm)
for what in "$@"; do
  case "$what" in
    bench) packages+=(libbenchmark-dev liblz4-dev libimagequant-dev libeigen3-dev liblua5.4-dev libsndfile1-dev
                  libturbojpeg0-dev libgif-dev libsdl2-image-dev libbullet-dev libirrlicht-dev
                  libmagickcore-6.q16-dev) ;;
    *) echo "setup.sh: unknown set '$what' (known: bench)" >&2; exit 2 ;;
  esac
done
# The graph library the way-table benchmark runs beside.
for what in "$@"; do if [ "$what" = bench ]; then packages+=(libboost-graph-dev); fi; done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Another apt or dpkg run (unattended upgrades, a second setup) may hold the
# package lock for a while: wait for it rather than fail.
lockwait=900
aptget() {
  local log rc deadline=$((SECONDS + lockwait)) said=0
  log=$(mktemp)
  while :; do
    rc=0
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$lockwait "$@" 2>"$log" || rc=$?
    if [ $rc -eq 0 ] || ! grep -qiE "could not get lock|unable to acquire|is held by process" "$log" ||
       [ $SECONDS -ge $deadline ]; then
      cat "$log" >&2
      rm -f "$log"
      return $rc
    fi
    if [ $said -eq 0 ]; then
      echo "setup.sh: another apt process holds the package lock; waiting for it (up to $((lockwait / 60)) minutes)" >&2
      said=1
    fi
    sleep 5
  done
}
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup.sh: installing ${missing[*]} (waits for any other apt process to let go of its lock)" >&2
  aptget update -qq
  aptget install -y -qq "${missing[@]}"
fi
