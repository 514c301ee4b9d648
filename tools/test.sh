#!/usr/bin/env bash
# Builds everything in build/ and runs every test.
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
