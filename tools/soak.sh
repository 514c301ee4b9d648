#!/usr/bin/env bash
# Runs the demo's animation many times in a row offscreen (default 1000) and checks that
# memory and the counts of pictures, palette and font handles stay flat.
#
#   bash tools/soak.sh            # 1000 animations
#   bash tools/soak.sh 5000
set -euo pipefail
cd "$(dirname "$0")/.."

animations="${1:-1000}"
build="${BUILD_DIR:-build-soak}"

bash tools/deps.sh
cmake -S . -B "$build" -DXIMAGE3_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target soak_tests >/dev/null
SOAK_ANIMATIONS="$animations" QT_QPA_PLATFORM=offscreen \
    "$build/tests/soak/soak_tests" --gtest_filter='*ManyAnimations*:*GivesBackEverything*'
