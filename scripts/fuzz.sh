#!/bin/sh
# Builds the libFuzzer targets with clang and runs each (or the TARGETs
# named) for SECONDS (default 600) on the seed corpus. An input that crashes a target is kept under
# fuzz/regressions/<target>/, where the ordinary tests replay it.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=${*:-read_line read_number classify_header_line catalogue_entry catalogue_line caseless_search wildcards fat_image}
build=${MIRVEL_FUZZ_BUILD:-build-fuzz}
# One clang version for the compiler and its sanitizer and fuzzer runtime.
CXX=${MIRVEL_FUZZ_CXX:-clang++-14} cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVEL_FUZZ=ON \
    -DMIRVEL_WERROR=ON >/dev/null
cmake --build "$build" -j "${MIRVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}" >/dev/null
status=0
for target in $targets; do
    mkdir -p "$build/corpus/$target" "fuzz/regressions/$target"
    log="$build/fuzz_$target.log"
    if ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="fuzz/regressions/$target/" "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
    fi
    coverage=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed -E 's/.*(cov: [0-9]+ ft: [0-9]+ corp: [0-9]+).*/\1/')
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    rate=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}')
    echo "fuzz $target: $result after ${seconds}s, $runs runs, $rate exec/s, $coverage"
    [ "$result" = ok ] || tail -30 "$log"
done
exit $status
