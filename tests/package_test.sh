#!/bin/sh
# Builds the Debian package and the plain install from a build directory and
# checks what they hold and that the installed program runs. A cross build
# names its Debian architecture and the emulator its programs run under.
set -eu
build=$1
arch=${2:-$(dpkg --print-architecture)}
[ $# -gt 2 ] && shift 2 || set --
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/mirvel" ] || fail "cmake --install gave no bin/mirvel"
[ -f "$work/prefix/share/man/man1/mirvel.1" ] || fail "cmake --install gave no share/man/man1/mirvel.1"
for command in mirvel mirvel-find; do
    [ -f "$work/prefix/share/bash-completion/completions/$command" ] ||
        fail "cmake --install gave no share/bash-completion/completions/$command"
done

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$work"/out/mirvel_*.deb)
version=$(sed -n 's/^project(mirvel VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
[ "$(basename "$deb")" = "mirvel_${version}-1_${arch}.deb" ] || fail "unexpected name $(basename "$deb")"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/mirvel ./usr/bin/mirvel-find ./usr/share/man/man1/mirvel.1.gz \
    ./usr/share/man/man1/mirvel-find.1.gz ./usr/share/doc/mirvel/copyright \
    ./usr/share/bash-completion/completions/mirvel ./usr/share/bash-completion/completions/mirvel-find; do
    echo "$contents" | grep -q " $path\$" || fail "$path missing from the package"
done
[ "$(dpkg-deb -f "$deb" Package)" = mirvel ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || fail "wrong version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "wrong architecture"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no shared-library dependencies"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
dpkg-deb -f "$deb" Description | grep -q mirvel-find || fail "the description does not name mirvel-find"

dpkg -x "$deb" "$work/root"
expected=$(printf '\nusage: MIRVEL /Ssource_path /Ddest_file\n\n')
[ "$("$@" "$work/root/usr/bin/mirvel" '?')" = "$expected" ] || fail "the installed mirvel does not show its usage"

"$@" "$work/root/usr/bin/mirvel-find" --help | grep -q -- --latest || fail "the installed mirvel-find shows no help"
[ "$("$@" "$work/root/usr/bin/mirvel-find" --version)" = "mirvel-find $version" ] || fail "the installed mirvel-find has no version"
if command -v man >/dev/null 2>&1; then
    man -l "$work/root/usr/share/man/man1/mirvel-find.1.gz" 2>/dev/null | grep -q -- --duplicates ||
        fail "man mirvel-find shows no page"
else
    echo "package test: man is not installed, so the packed manual page is not shown" >&2
fi

if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
    # Debian's hardening: fortified calls, relro and bind-now, a PIE.
    lintian --pedantic "$deb" >"$work/lintian-pedantic.log" 2>&1 || true
    if grep -q 'hardening-' "$work/lintian-pedantic.log"; then
        cat "$work/lintian-pedantic.log" >&2
        fail "lintian --pedantic finds the package without Debian's hardening"
    fi
else
    echo "package test: lintian is not installed, so the package is not linted" >&2
fi
echo "package test: $(basename "$deb") ok"
