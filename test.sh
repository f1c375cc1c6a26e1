#!/usr/bin/env bash
# Sets up, builds and runs every test: a Release build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (with the fuzz targets
# built and run briefly over their seeds).
set -euo pipefail
cd "$(dirname "$0")"
tools/scripts/install_deps.sh

# Every source file keeps the layout .clang-format gives it.
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror

jobs="$(nproc)"
# One X server for the whole run; -noreset keeps it from restarting (and
# refusing connections) each time its last client leaves between tests.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCW_WERROR=ON
cmake --build build -j"$jobs"
(cd build && "${xvfb[@]}" ctest --output-on-failure -j"$jobs")

# The WebAssembly player, built with emscripten and tested in headless
# Chromium against the native run tree (Debian's python3 has the
# DevTools client's websocket module).
tools/scripts/build_web.sh -DCW_WERROR=ON
/usr/bin/python3 tests/web/web_test.py build/web build/dist/player

if [ "${CW_SKIP_SANITIZE:-0}" != "1" ]; then
    CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCW_WERROR=ON -DCW_SANITIZE=ON -DCW_FUZZ=ON -DCW_BENCH=OFF
    cmake --build build-asan -j"$jobs"
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 "${xvfb[@]}" ctest --output-on-failure -j"$jobs")
fi
