#!/usr/bin/env bash
# Sets up, builds and starts the player from the run tree. On a machine
# without a display (no DISPLAY, or an X server that does not answer) it
# captures the production to mirador.mp4 at the repository's root instead.
# Arguments go to CWPlayer as they are.
#
# ./run.sh --web builds the WebAssembly player into build/web/ and serves it
# on http://127.0.0.1:8077/ until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
tools/scripts/install_deps.sh
if [ "${1:-}" = "--web" ]; then
    tools/scripts/build_web.sh
    echo "The production in a web browser: http://127.0.0.1:8077/ (Ctrl-C stops serving it)."
    exec python3 -m http.server 8077 --bind 127.0.0.1 --directory build/web
fi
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
