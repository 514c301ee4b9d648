#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the tree is not as clang-format (and the
# repository's .clang-format) would write it. Fix with: clang-format -i <the files named>.
#   bash tools/check-format.sh [clang-format program]
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:-clang-format}

mapfile -d '' files < <(find bench demo examples platform raster tests tools ximage3 \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)
# One run for all: each place it would change is reported as "file:line:col: error: ...".
if ! report=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
    mapfile -t bad < <(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u)
    ((${#bad[@]})) || { echo "$report"; exit 1; } # clang-format itself failed
    echo "not as clang-format writes them (clang-format -i to fix):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "${#files[@]} files as clang-format writes them"
