#!/bin/sh
# Both manual pages as a reader meets them: every section a reader looks for
# is there, each page names the other under SEE ALSO and the value names its
# options take, and mandoc has nothing to say even at style level. The only
# message let through is a reference to another program's page that is not
# installed on this machine; the references of the pages to each other must
# resolve, through a manual tree made of the two pages.
set -eu
doc=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1"
cp "$doc/mirvel.1" "$doc/mirvel-find.1" "$work/man/man1/"
if command -v makewhatis >/dev/null 2>&1; then
    makewhatis "$work/man" 2>/dev/null || true
fi
system_pages=$(manpath 2>/dev/null || echo /usr/share/man)
status=0

# mandoc's own notes about the machine's page database are not about the pages.
MANPATH="$work/man:$system_pages" mandoc -T lint -W style "$doc/mirvel.1" "$doc/mirvel-find.1" >"$work/lint" 2>&1 || true
grep -v -e 'mandoc\.db' "$work/lint" |
    grep -v -E 'STYLE: referenced manual not found: Xr [a-z0-9_.-]+ [0-9]' >"$work/messages" || true
grep -E 'referenced manual not found: Xr mirvel' "$work/lint" >>"$work/messages" || true
if [ -s "$work/messages" ]; then
    cat "$work/messages" >&2
    status=1
fi

rendered() { mandoc -T utf8 "$doc/$1" | sed 's/.\x08//g'; }
# section PAGE NAME...: each NAME heads a section of PAGE.
sections() {
    page=$1
    shift
    for name in "$@"; do
        if ! rendered "$page" | grep -q -x -F -- "$name"; then
            echo "$page has no section $name" >&2
            status=1
        fi
    done
}
# section_holds PAGE SECTION TEXT: the rendered SECTION of PAGE shows TEXT.
section_holds() {
    if ! rendered "$1" | awk -v name="$2" '/^[A-Z]/ { inside = ($0 == name) } inside' | grep -q -F -- "$3"; then
        echo "the section $2 of $1 does not show '$3'" >&2
        status=1
    fi
}

sections mirvel.1 NAME SYNOPSIS DESCRIPTION OPTIONS 'CATALOGUE FORMAT' 'TEXTS AND NAMES FROM LINUX' \
    'CORRECTING THE CATALOGUE' ENVIRONMENT FILES 'EXIT STATUS' EXAMPLES DIAGNOSTICS 'SEE ALSO'
sections mirvel-find.1 NAME SYNOPSIS DESCRIPTION OPTIONS 'ENTRY FIELDS' OUTPUT COLOUR 'READING THE CATALOGUE' \
    ENVIRONMENT FILES 'EXIT STATUS' EXAMPLES DIAGNOSTICS 'SEE ALSO'

section_holds mirvel.1 'SEE ALSO' 'mirvel-find(1)'
section_holds mirvel-find.1 'SEE ALSO' 'mirvel(1)'
section_holds mirvel.1 SYNOPSIS 'mirvel --help'
section_holds mirvel.1 SYNOPSIS 'mirvel --version'
section_holds mirvel.1 OPTIONS 'usage: MIRVEL /Ssource_path /Ddest_file'
section_holds mirvel.1 ENVIRONMENT 'MIRVEL_DRIVE_LETTER'
section_holds mirvel.1 ENVIRONMENT 'LC_ALL'
section_holds mirvel-find.1 ENVIRONMENT 'MIRVEL_DRIVE_LETTER'
section_holds mirvel-find.1 ENVIRONMENT 'NO_COLOR'
section_holds mirvel.1 FILES 'bash-completion/completions/mirvel'
section_holds mirvel-find.1 FILES 'bash-completion/completions/mirvel-find'
for value in '-c FILE' '--from CALL' '--subject TEXT' '--disk N[-M]' '--name PATTERN' '--since DATE' \
    '--color[=WHEN]' '-h, --help'; do
    section_holds mirvel-find.1 OPTIONS "$value"
done
for field in disk name kind from to route date info subject run_date line group; do
    if ! rendered mirvel-find.1 | awk '/^[A-Z]/ { inside = ($0 == "ENTRY FIELDS") } inside' |
        grep -q -E "^     $field +[A-Za-z]"; then
        echo "ENTRY FIELDS of mirvel-find.1 does not explain the field $field" >&2
        status=1
    fi
done
for field in runs entries run_date 'mail, jas, cluster'; do
    section_holds mirvel-find.1 OUTPUT "$field"
done
exit $status
