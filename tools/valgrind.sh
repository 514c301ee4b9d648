#!/usr/bin/env bash
# Runs the test executables under valgrind memcheck: any memory error, and any leak that is
# definitely lost, fails. Builds without sanitizers first (valgrind and ASan do not mix).
#
#   bash tools/valgrind.sh                 # every test executable
#   bash tools/valgrind.sh demo_tests      # some of them, by name
#
# Offscreen, as the tests run. Qt's regular expressions (used by the file dialog) run
# JIT-compiled PCRE2 code whose reads valgrind cannot follow; with the JIT off they run
# interpreted and valgrind sees them properly.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build-valgrind}"
bash tools/deps.sh valgrind
cmake -S . -B "$build" -DXIMAGE3_SANITIZE=OFF -DXIMAGE3_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" >/dev/null

if (($#)); then
    names=("$@")
else
    mapfile -t names < <(find "$build/tests" -type f -perm -u+x -name '*test*' \
                             ! -path '*/CMakeFiles/*' ! -name '*.sh' -printf '%f\n' | sort)
fi

export QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0
# The soak in its shortest form: under valgrind one animation takes seconds.
export SOAK_ANIMATIONS="${SOAK_ANIMATIONS:-3}"
logs="$build/valgrind"
mkdir -p "$logs"
failed=()
for name in "${names[@]}"; do
    exe=$(find "$build/tests" -type f -name "$name" ! -path '*/CMakeFiles/*' | head -1)
    [ -n "$exe" ] || { echo "no test executable $name" >&2; failed+=("$name"); continue; }
    log="$logs/$name.log"
    status=0
    # Tests that need files beside them (assets, resources) find them from their own folder.
    (cd "$(dirname "$exe")" &&
        valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
                 --show-leak-kinds=definite --error-exitcode=99 --num-callers=30 \
                 --log-file="$PWD/${name}.valgrind.log" "./$name" >"$OLDPWD/$log.out" 2>&1) \
        || status=$?
    mv "$(dirname "$exe")/${name}.valgrind.log" "$log"
    summary=$(grep -E 'ERROR SUMMARY' "$log" | tail -1 | sed 's/^==[0-9]*== //' || true)
    lost=$(grep -E 'definitely lost:' "$log" | tail -1 | sed 's/^==[0-9]*== *//' || true)
    echo "$name: exit $status; $summary; ${lost:-definitely lost: 0 bytes}"
    # valgrind emulates the x87 unit with a 53-bit significand, so the raster tests' exact
    # long double results cannot hold under it (measured: every path then differs from the
    # reference). For them only memcheck's verdict counts: exit 99 is a memory error or leak.
    if [ "$name" = raster_tests ] && ((status != 99)); then
        ((status == 0)) || echo "  (test failures under valgrind's 53-bit x87 ignored)"
        continue
    fi
    ((status == 0)) || failed+=("$name")
done

if ((${#failed[@]})); then
    echo "Failed under valgrind: ${failed[*]} (logs in $logs)" >&2
    exit 1
fi
