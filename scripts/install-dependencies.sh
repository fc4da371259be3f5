#!/bin/sh
# Installs the Debian packages mirvel needs: "build" for building and
# running (the default), "test" for building and running every test.
#
# As root, whatever is missing is installed. As another user, what is
# missing is named; the script fails only when something that is needed
# (not merely wanted) is missing, and otherwise goes on with what is there:
# the build leaves out mirvel-find without CLI11 and {fmt}, and a test whose
# tool is absent is skipped with a message saying which.
set -eu
mode=${1:-build}

# Needed to build mirvel; wanted for mirvel-find.
build_needed="cmake g++ make"
build_wanted="libcli11-dev libfmt-dev"
# Needed to build and run the tests; wanted for the tests that check with
# another tool (they skip without it). The fuzzing round and its sanitizer
# runtime come from one clang version. The project's own tests pin the date
# with a preload of their own; libfaketime (faketime) stays for a reader who
# checks a run at a fixed date by hand, as the guide shows.
test_needed="$build_needed $build_wanted libgtest-dev python3"
test_wanted="faketime strace util-linux sqlite3 mtools fusefat clang-14 libclang-rt-14-dev clang-format mandoc
    dpkg-dev lintian time valgrind binutils bash-completion ripgrep"
# The cross builds for 32-bit and 64-bit ARM (armhf, arm64) and qemu-user to
# run their tests: the target's libraries come from Debian's multiarch
# (CLI11 is headers alone, the same for every architecture).
cross_architectures="armhf arm64"
cross_wanted="g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user"
for architecture in $cross_architectures; do
    cross_wanted="$cross_wanted libfmt-dev:$architecture libgtest-dev:$architecture"
done

case $mode in
build) needed=$build_needed wanted=$build_wanted ;;
test) needed=$test_needed wanted="$test_wanted $cross_wanted" ;;
*)
    echo "usage: $0 [build|test]" >&2
    exit 2
    ;;
esac

missing_from() {
    missing=""
    for package in $1; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $package"
    done
    echo "$missing"
}

missing_needed=$(missing_from "$needed")
missing_wanted=$(missing_from "$wanted")
[ -z "$missing_needed$missing_wanted" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    if [ "$mode" = test ]; then
        for architecture in $cross_architectures; do
            dpkg --print-foreign-architectures | grep -qx "$architecture" || dpkg --add-architecture "$architecture"
        done
    fi
    apt-get update -qq
    # shellcheck disable=SC2086 # one word per package
    apt-get install -y -qq $missing_needed $missing_wanted
    exit 0
fi

if [ -n "$missing_wanted" ]; then
    echo "not installed, and wanted ($mode goes on without them):$missing_wanted" >&2
fi
if [ -n "$missing_needed" ]; then
    echo "not installed, and needed to $mode mirvel:$missing_needed" >&2
    echo "install them as root: apt-get install$missing_needed$missing_wanted" >&2
    exit 1
fi
