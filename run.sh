#!/usr/bin/env bash
# Sets up, builds and starts the player from the run tree. On a machine
# without a display (no DISPLAY, or an X server that does not answer) it
# captures the production to mirador.mp4 at the repository's root instead.
# Arguments go to CWPlayer as they are.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
tools/scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
cd build/dist/player
if [ $# -eq 0 ] && ! ./CWPlayer --has-display; then
    echo "No display: capturing the production to $root/mirador.mp4 instead."
    ./CWPlayer --capture "$root/mirador.mp4"
    echo "The production is in $root/mirador.mp4."
    exit 0
fi
exec ./CWPlayer "$@"
