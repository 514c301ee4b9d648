#!/usr/bin/env bash
# Builds everything in build/ and starts a program in the folder that holds the demo's
# picture and palette files.
#   bash tools/run-demo.sh             the rotation demo
#   bash tools/run-demo.sh showcase    the showcase of palette files and angled text
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-rotation-demo}
case "$program" in
    rotation-demo) path=demo/rotation-demo ;;
    showcase) path=examples/showcase/showcase ;;
    *) echo "unknown program: $program (rotation-demo or showcase)" >&2; exit 2 ;;
esac

bash tools/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target "$program"
cd build/run
exec "../$path"
