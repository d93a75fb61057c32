#!/usr/bin/env bash
# Builds the host program, the text console (build/release/compil) and the
# editor desktop (build/release/velkoran), then runs the host on the bundled
# demo pack.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target brimfold compil velkoran
exec build/release/brimfold "$@"
