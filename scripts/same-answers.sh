#!/bin/sh
# Catalogues the example disk with the programs of each build and asks
# mirvel-find the same questions: every build must give the reference
# build's screen, catalogue and answers byte for byte.
#
#   scripts/same-answers.sh REFERENCE_BUILD BUILD:EMULATOR...
#
# EMULATOR (qemu-arm, qemu-aarch64) runs a cross build's programs with the
# system's own root, where multiarch keeps the target's libraries.
set -eu
cd "$(dirname "$0")/.."
reference=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the programs of a build directory say, run through the emulator
# words that follow (sh has no local variables: these names are its own).
answers() {
    out=$1 programs=$2
    shift 2
    mkdir -p "$out"
    printf '12\n' | "$@" "$programs/mirvel" /Sexamples/disk "/D$out/afu.txt" >"$out/screen"
    {
        "$@" "$programs/mirvel-find" -c "$out/afu.txt" AO-13
        "$@" "$programs/mirvel-find" -c "$out/afu.txt" --from QQ2CD AO-13
        "$@" "$programs/mirvel-find" -c "$out/afu.txt" --name 'msg*' --count
        "$@" "$programs/mirvel-find" -c "$out/afu.txt" --disks
        "$@" "$programs/mirvel-find" -c "$out/afu.txt" --format jsonl
        "$@" "$programs/mirvel-find" -c "$out/afu.txt" --format csv --kind jas
    } >"$out/answers"
}

# The date is the day's, in the JAS year and the closing line: runs that
# straddle midnight are made again.
compare() {
    build=$1 emulator=$2
    for attempt in 1 2; do
        rm -rf "$work/reference" "$work/other"
        answers "$work/reference" "$reference"
        answers "$work/other" "$build" "$emulator" -L /
        same=yes
        for file in screen afu.txt answers; do
            cmp -s "$work/reference/$file" "$work/other/$file" || same=$file
        done
        [ "$same" = yes ] && return 0
        [ "$attempt" = 1 ] && sleep 1
    done
    echo "same answers: $build ($emulator) differs from $reference in $same:" >&2
    diff "$work/reference/$same" "$work/other/$same" >&2 || true
    return 1
}

status=0
for build_and_emulator in "$@"; do
    build=${build_and_emulator%%:*} emulator=${build_and_emulator#*:}
    if compare "$build" "$emulator"; then
        echo "same answers: $build ($emulator) gives $reference's catalogue and answers for the example disk"
    else
        status=1
    fi
done
exit $status
