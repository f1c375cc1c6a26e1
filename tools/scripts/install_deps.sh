#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the player need,
# only when one of them is missing.
set -euo pipefail
packages=(
    build-essential cmake pkg-config clang clang-format libclang-rt-dev git
    libfltk1.3-dev fluid libsdl2-dev libjpeg62-turbo-dev libpng-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libavformat-dev libavcodec-dev libavutil-dev libtomlplusplus-dev
    xvfb xauth lame ffmpeg file
    emscripten node-acorn chromium python3 python3-websocket patch xz-utils
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
