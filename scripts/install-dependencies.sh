#!/bin/sh
# Installs the Debian packages that building and testing mirvel needs.
set -eu
packages="cmake g++ make libgtest-dev libcli11-dev libfmt-dev sqlite3 mtools fusefat faketime strace util-linux clang libclang-rt-14-dev clang-format mandoc dpkg-dev lintian python3 time valgrind binutils"
missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages:$missing (install them as root)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq $missing
