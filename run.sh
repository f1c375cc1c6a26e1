#!/usr/bin/env bash
# Sets up, builds and starts the player from the run tree.
set -euo pipefail
cd "$(dirname "$0")"
tools/scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
cd build/dist/player
exec ./CWPlayer "$@"
