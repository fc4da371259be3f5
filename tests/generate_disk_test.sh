#!/bin/sh
# The benchmark's generator writes every file into a directory of any path
# length, and a file it cannot write is named, with the reason, and a
# status that is not 0: no run goes on with a disk that is empty or short.
# $1 is the generator, the rest the emulator that runs it, if any.
set -u
generator=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A directory whose path is far longer than a name buffer of old.
deep=$work
while [ ${#deep} -lt 300 ]; do
    deep=$deep/a-directory-of-a-long-checkout-path
done
mkdir -p "$deep"
if ! "$@" "$generator" "$deep" 3; then
    echo "the generator failed in a directory of ${#deep} characters" >&2
    status=1
fi
count=$(find "$deep" -name 'MSG0000?.TXT' -size +0 | wc -l)
if [ "$count" -ne 3 ]; then
    echo "the generator wrote $count of 3 files in a directory of ${#deep} characters" >&2
    status=1
fi

# A directory that is not there.
message=$("$@" "$generator" "$work/missing" 3 2>&1)
code=$?
if [ $code -eq 0 ]; then
    echo "the generator reported success writing into a missing directory" >&2
    status=1
fi
case $message in
*"$work/missing/MSG00000.TXT"*) ;;
*)
    echo "the generator did not name the file it could not write: '$message'" >&2
    status=1
    ;;
esac

# A count that is no number.
if "$@" "$generator" "$work" lots 2>/dev/null; then
    echo "the generator took 'lots' for a count" >&2
    status=1
fi
exit $status
