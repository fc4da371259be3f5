#!/bin/sh
# Builds mirvel as it ships (Release) and under AddressSanitizer with
# UndefinedBehaviorSanitizer, and runs every test in both builds; then the
# same Release build for 32-bit and 64-bit ARM, whose tests run under
# qemu-user, where the cross compilers are installed. Every build treats
# warnings as errors.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-dependencies.sh test
jobs=${MIRVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

run_suite() {
    build_dir=$1
    shift
    cmake -S . -B "$build_dir" -DMIRVEL_WERROR=ON "$@"
    cmake --build "$build_dir" -j "$jobs"
    # No tests at all means they could not be built: that is a failure.
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMIRVEL_SANITIZE=ON

# The cross builds, each with its Debian architecture and emulator.
cross_builds=""
for target in arm-linux-gnueabihf:armhf:qemu-arm aarch64-linux-gnu:arm64:qemu-aarch64; do
    triple=${target%%:*} rest=${target#*:}
    arch=${rest%%:*} emulator=${rest#*:}
    if command -v "$triple-g++" >/dev/null 2>&1 && command -v "$emulator" >/dev/null 2>&1 &&
        dpkg-query -W -f='${Status}\n' "libfmt-dev:$arch" "libgtest-dev:$arch" 2>/dev/null |
        grep -c "install ok installed" | grep -qx 2; then
        run_suite "build-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" -DCMAKE_BUILD_TYPE=Release
        cross_builds="$cross_builds build-$arch:$emulator"
    else
        echo "the $arch cross build is skipped: it needs $triple-g++, $emulator and libfmt-dev:$arch," \
            "libgtest-dev:$arch (scripts/install-dependencies.sh test installs them)" >&2
    fi
done
# The example disk gives the same catalogue and the same answers on ARM as
# here.
if [ -n "$cross_builds" ]; then
    # shellcheck disable=SC2086 # one word per build
    sh scripts/same-answers.sh build $cross_builds
fi

# A short fuzzing round on the seed corpus keeps the targets working; any
# crash it finds is kept under fuzz/regressions and fails the run.
# The fuzzing needs clang; CI, as root, has it installed.
if command -v clang++-14 >/dev/null 2>&1; then
    ./scripts/fuzz.sh 5
else
    echo "clang++-14 is not installed (Debian package clang-14): the fuzzing round is skipped" >&2
fi
