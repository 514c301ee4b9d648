#!/usr/bin/env bash
# Builds everything in build/ and runs every test: by ctest, then each test program whole, shuffled.
#   bash tools/test.sh                      the ordinary build
#   BUILD_DIR=build-asan SANITIZE=ON bash tools/test.sh    the ASan+UBSan build
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DXIMAGE3_SANITIZE="${SANITIZE:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" ${CTEST_ARGS:-}
# Each test program once more, whole, its tests shuffled in one process: a test that passes only
# after another, or fails after another, fails here (ctest gives every test a process of its own).
python3 tools/shuffled-tests.py "$build"
