#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for a given time.
#
#   bash tools/fuzz.sh            # 60 seconds each
#   bash tools/fuzz.sh 3600       # long runs
#   FUZZERS="form_fuzz" bash tools/fuzz.sh 600
#
# Each fuzzer starts from its seeds in tests/fuzz/corpus/<name>/, with the dictionary
# tests/fuzz/dict/<name>.dict where there is one, and keeps what it finds in
# build-fuzz/corpus/<name>/, so later runs go on from there. A crash, leak or failed check
# leaves its input in build-fuzz/artifacts/<name>/ and makes the script exit non-zero;
# reproduce with: build-fuzz/tests/fuzz/<name>_fuzz <artifact>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${JOBS:-2}"
fuzzers=(${FUZZERS:-bmp_fuzz png_fuzz gif_fuzz jpeg_fuzz webp_fuzz webp_roundtrip_fuzz heif_fuzz jxl_fuzz
    pnm_fuzz ico_fuzz tiff_fuzz
    form_fuzz form_read_fuzz palette_fuzz})

bash tools/deps.sh
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$build/CMakeCache.txt"; then
    echo "$build was configured for another source tree; set FUZZ_BUILD_DIR" >&2
    exit 1
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DXIMAGE3_FUZZ=ON \
      -DXIMAGE3_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${fuzzers[@]}" >/dev/null

# The largest input worth trying: enough for the seeds and for inputs past each size limit.
max_len() {
    case "$1" in
        bmp_fuzz) echo 4096 ;;
        palette_fuzz) echo 2100 ;;
        # Writing each picture again is the slow part: small inputs, small pictures.
        webp_roundtrip_fuzz) echo 1024 ;;
        *) echo 4096 ;;
    esac
}
corpus_name() {
    local n="${1%_fuzz}"
    case "$n" in form_read) n=form ;; webp_roundtrip) n=webp ;; esac
    echo "$n"
}

failed=()
for fuzzer in "${fuzzers[@]}"; do
    seeds="tests/fuzz/corpus/$(corpus_name "$fuzzer")"
    work="$build/corpus/${fuzzer%_fuzz}"
    artifacts="$build/artifacts/${fuzzer%_fuzz}/"
    log="$build/${fuzzer}.log"
    dict="tests/fuzz/dict/$(corpus_name "$fuzzer").dict"
    dict_option=()
    [ -f "$dict" ] && dict_option=(-dict="$dict")
    mkdir -p "$work" "$artifacts"
    echo "== $fuzzer: ${seconds}s, seeds $seeds, max_len $(max_len "$fuzzer") =="
    status=0
    QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/SystemLeaks.supp" \
        "$build/tests/fuzz/$fuzzer" \
        -max_total_time="$seconds" -max_len="$(max_len "$fuzzer")" -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" "${dict_option[@]}" \
        "$work" "$seeds" >"$log" 2>&1 || status=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    echo "   executions: ${execs:-?}, per second: ${rate:-?}, ${cov:-cov: ?}," \
         "corpus: $(ls "$work" | wc -l) files"
    if [ "$status" -ne 0 ]; then
        echo "   FINDING (exit $status): see $log and $artifacts" >&2
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 >&2 || true
        failed+=("$fuzzer")
    else
        echo "   no findings"
    fi
done

if ((${#failed[@]})); then
    echo "Fuzzers with findings: ${failed[*]}" >&2
    exit 1
fi
