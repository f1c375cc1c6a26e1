#!/usr/bin/env bash
# Sets up, builds and runs every test: a Release build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (with the fuzz targets
# built and run briefly over their seeds).
set -euo pipefail
cd "$(dirname "$0")"
tools/scripts/install_deps.sh
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCW_WERROR=ON
cmake --build build -j"$jobs"
(cd build && xvfb-run -a ctest --output-on-failure -j"$jobs")

if [ "${CW_SKIP_SANITIZE:-0}" != "1" ]; then
    CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCW_WERROR=ON -DCW_SANITIZE=ON -DCW_FUZZ=ON -DCW_BENCH=OFF
    cmake --build build-asan -j"$jobs"
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 xvfb-run -a ctest --output-on-failure -j"$jobs")
fi
