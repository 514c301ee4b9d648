#!/usr/bin/env bash
# Writes the ABI baselines abi/*.abi anew from a build (default build/), which must be a plain
# RelWithDebInfo build with g++ (the default; configured here if it is not yet): after a change
# of the interface that is meant (new classes and functions, a changed class before the version
# is released) or a new SONAME. The tests abi_baseline_* then compare against it; commit abi/
# with the change.
#   bash tools/update-abi-baseline.sh [build folder]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)

build=${1:-$source/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$source" -B "$build" >/dev/null
cmake --build "$build" --target abi-baseline
git -C "$source" diff --stat -- abi/ 2>/dev/null || true
