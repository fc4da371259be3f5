#!/bin/sh
# Builds mirvel twice, as it ships and under AddressSanitizer with
# UndefinedBehaviorSanitizer, and runs every test in both builds.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-dependencies.sh test
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
    build_dir=$1
    shift
    cmake -S . -B "$build_dir" "$@"
    cmake --build "$build_dir" -j "$jobs"
    # No tests at all means they could not be built: that is a failure.
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMIRVEL_SANITIZE=ON

# A short fuzzing round on the seed corpus keeps the targets working; any
# crash it finds is kept under fuzz/regressions and fails the run.
# The fuzzing needs clang; CI, as root, has it installed.
if command -v clang++-14 >/dev/null 2>&1; then
    ./scripts/fuzz.sh 5
else
    echo "clang++-14 is not installed (Debian package clang-14): the fuzzing round is skipped" >&2
fi
