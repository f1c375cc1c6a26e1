#!/usr/bin/env bash
# Builds the WebAssembly player into build/web/: the module, the page and the
# production's files (from the native run tree, built first when missing).
# Needs emscripten (Debian's package); extra arguments go to its configuration.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"
# Debian's emscripten runs its JavaScript optimiser with the node on PATH,
# which finds Debian's node modules only through NODE_PATH.
node_modules="$(dirname "$(dpkg -L node-acorn | grep -m1 '/nodejs/acorn$')")"
export NODE_PATH="${node_modules}${NODE_PATH:+:$NODE_PATH}"
jobs="$(nproc)"

data="$root/build/dist/data"
if [ ! -f "$data/rot.cwk" ] || [ ! -f "$data/mirador.mp3" ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j"$jobs" --target production music
fi

tools/scripts/web_libjpeg.sh
jpeg="$root/build/web-jpeg"

emcmake cmake -S . -B build/web-build -DCW_WEB=ON -DCMAKE_BUILD_TYPE=Release \
    -DEMSCRIPTEN_SYSTEM_PROCESSOR=wasm32 -DCW_WEB_DIR="$root/build/web" \
    -DJPEG_INCLUDE_DIR="$jpeg/include" -DJPEG_LIBRARY="$jpeg/libjpeg.a" "$@" >/dev/null
cmake --build build/web-build -j"$jobs"

# The files the page fetches: the sequence, the music and the scenes the
# production reads from its data folder.
mkdir -p build/web/data
cp -u "$data/rot.cwk" "$data/mirador.mp3" "$data"/*.3ds build/web/data/
echo "The web player is in $root/build/web."
