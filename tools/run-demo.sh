#!/usr/bin/env bash
# Builds everything in build/ and starts the demo in a folder that holds its picture.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/demo/rotation-demo ]; then
    cd build/demo/run
    exec ../rotation-demo
fi
echo "Built. There is no demo yet; the tests run with: bash tools/test.sh"
