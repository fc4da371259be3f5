#!/bin/sh
# Passes when the executable $1 needs the C library and nothing else: no
# C++ runtime, whose loading alone would double its memory. Naming the C
# library also keeps it linked dynamically, which the tests' pinned clock (a
# preload) needs. A readelf that is missing or fails is a failure, not a pass.
set -u
dynamic=$(readelf -d "$1") || { echo "readelf -d $1 failed" >&2; exit 1; }
needed=$(printf '%s\n' "$dynamic" | grep '(NEEDED)')
printf '%s\n' "$needed" | grep -q 'libc\.so' || { echo "$1 does not name the C library" >&2; exit 1; }
others=$(printf '%s\n' "$needed" | grep -v -e 'libc\.so' -e 'ld-linux')
if [ -n "$others" ]; then
    echo "$1 needs more than the C library:" >&2
    printf '%s\n' "$others" >&2
    exit 1
fi
