#!/bin/bash
# The bash completions of both programs, sourced into bash and asked as bash
# asks them: the words of the line so far, the cursor in the last word.
#   completion_test.sh SOURCE_DIR          the completion tables
#   completion_test.sh SOURCE_DIR loader   the bash-completion package loads
#                                          them by the commands' names
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${2:-}" = loader ]; then
    library=/usr/share/bash-completion/bash_completion
    if [ ! -f "$library" ]; then
        echo "completion loader test skipped: bash-completion is not installed" >&2
        exit 77
    fi
    # The package looks for a file named as the command in every
    # share/bash-completion/completions of XDG_DATA_DIRS.
    mkdir -p "$work/share/bash-completion/completions"
    cp "$source_dir"/completion/mirvel "$source_dir"/completion/mirvel-find "$work/share/bash-completion/completions"
    status=0
    for command in mirvel mirvel-find; do
        loaded=$(XDG_DATA_DIRS=$work/share bash -c '
            . "$1"
            loader=$(complete -p -D | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
            "$loader" "$2"
            complete -p "$2"' loader "$library" "$command" 2>&1)
        case $loaded in
        "complete -F _mirvel $command" | "complete -F _mirvel_find $command") ;;
        *)
            echo "bash-completion did not load the completion of $command: $loaded" >&2
            status=1
            ;;
        esac
    done
    exit $status
fi

# shellcheck source=/dev/null
. "$source_dir/completion/mirvel"
# shellcheck source=/dev/null
. "$source_dir/completion/mirvel-find"

mkdir -p "$work/sub" "$work/my disk"
: >"$work/catalogue.txt"
: >"$work/disk12.IMG"

status=0
# expect WANTED WORD...: completing the last word of the line WORD... gives
# the replies WANTED, in any order, blank-separated ("\ " is a blank within
# a reply; empty: none).
expect() {
    local wanted=$1 function
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    function=$(complete -p "$1" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}" 2>/dev/null
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    wanted=$(printf '%s' "$wanted" | sed 's/\\ /\x01/g' | tr ' ' '\n' | sed 's/\x01/\\ /g' | sort)
    if [ "$got" != "$wanted" ]; then
        echo "completing '$*': wanted '$(echo $wanted)', got '$(echo $got)'" >&2
        status=1
    fi
}

# mirvel-find: options, fixed values, after a blank, after "=" as bash splits
# it by default, and as one word where "=" breaks no words.
expect "--kind" mirvel-find --ki
expect "--duplicates" mirvel-find --dup
expect "--disk --disk-path --disks" mirvel-find --disk
expect "--color --color=" mirvel-find --col
expect "--catalogue" mirvel-find -c x --cat
expect "--show --show-lines" mirvel-find --sh
expect "--disk-path" mirvel-find --disk-
expect "" mirvel-find --show-lines ""
expect "csv" mirvel-find --format c
expect "table tsv csv jsonl" mirvel-find --format ""
expect "mail jas cluster" mirvel-find --kind ""
expect "jas" mirvel-find --kind = j
expect "never always auto" mirvel-find --color =
expect "always auto" mirvel-find --color = a
expect "--color=always" mirvel-find --color=al
expect "--format=table --format=tsv" mirvel-find --format=t
expect "" mirvel-find --kind x
expect "" mirvel-find --from ""
expect "" mirvel-find --color a
expect "" mirvel-find AO-13
expect "$work/catalogue.txt" mirvel-find -c "$work/cat"
expect "$work/catalogue.txt" mirvel-find --catalogue "$work/cat"
expect "$work/catalogue.txt" mirvel-find --catalogue = "$work/cat"
expect "--catalogue=$work/catalogue.txt" mirvel-find "--catalogue=$work/cat"
expect "$work/catalogue.txt" mirvel-find --disk-path "$work/cat"
expect "--disk-path=$work/catalogue.txt" mirvel-find "--disk-path=$work/cat"

# mirvel: /S with directories and diskette images, /D with files, the
# letters in either case, names with blanks quoted for the shell.
expect "/S /D" mirvel ""
expect "/S /D" mirvel /
expect "/S$work/sub/" mirvel "/S$work/su"
expect "/s$work/sub/" mirvel "/s$work/su"
expect "" mirvel "/S$work/cat"
expect "/S$work/disk12.IMG" mirvel "/S$work/dis"
expect "/D$work/catalogue.txt" mirvel "/D$work/cat"
expect "/d$work/sub/" mirvel "/d$work/su"
expect "/S$work/my\\ disk/" mirvel "/S$work/my"
expect "/S$work/my\\ disk/" mirvel "/S$work/my\\ d"
# A ~ that begins the path is the home directory (the shell leaves a ~
# inside a word as it stands, and mirvel would take it as a name), and ~NAME
# that user's; a ~ anywhere else is a character of the name.
home=$work/home
mkdir -p "$home/disks/box 1" "$work/~x"
: >"$home/afu.txt"
root_home=$(getent passwd root | cut -d: -f6)
HOME=$home
expect "/S$home/" mirvel "/S~"
expect "/S$home/disks/" mirvel "/S~/di"
expect "/s$home/disks/box\\ 1/" mirvel "/s~/disks/b"
expect "/D$home/afu.txt" mirvel "/D~/af"
expect "/d$home/disks/" mirvel "/d~/d"
expect "/S$root_home/" mirvel "/S~root"
expect "" mirvel "/S~no-such-user-here/"
expect "/S$work/~x/" mirvel "/S$work/~"
# Every kind of diskette image by its name, in either case.
mkdir -p "$work/images"
: >"$work/images/a.vfd"
: >"$work/images/b.DSK"
: >"$work/images/c.Flp"
: >"$work/images/d.ima"
: >"$work/images/e.txt"
expect "/S$work/images/a.vfd /S$work/images/b.DSK /S$work/images/c.Flp /S$work/images/d.ima" mirvel "/S$work/images/"
expect "/S$work/images/a.vfd" mirvel "/S$work/images/a"
expect "/S$work/images/b.DSK" mirvel "/S$work/images/b"
# A drive holding a diskette: no test can make a block device, so the
# check of the device is stood in for; the real check takes no character
# device, and no file that is not a device at all.
expect "" mirvel "/S/dev/nul"
expect "" mirvel "/S/dev/zer"
: >"$work/images/fd0"
: >"$work/images/sdq"
expect "" mirvel "/S$work/images/f"
eval "real_$(declare -f _mirvel_holds_diskette)"
_mirvel_holds_diskette() { [[ $1 == "$work/images/fd0" ]]; }
expect "/S$work/images/fd0" mirvel "/S$work/images/f"
expect "" mirvel "/S$work/images/s"
expect "/D$work/images/fd0" mirvel "/D$work/images/f"
eval "$(declare -f real__mirvel_holds_diskette | sed 1s/real__mirvel/_mirvel/)"
# Readable block devices named fd* or sd* that this machine has, holding
# a medium no larger than a diskette, are offered.
for device in /dev/fd* /dev/sd*; do
    [ -b "$device" ] && [ -r "$device" ] || continue
    sectors=$(cat "/sys/class/block/${device##*/}/size" 2>/dev/null) || continue
    if [ "$sectors" -gt 0 ] && [ "$sectors" -le 5760 ]; then
        expect "/S$device" mirvel "/S$device"
    else
        expect "" mirvel "/S$device"
    fi
done
expect "--help" mirvel --he
expect "--version" mirvel --v
expect "" mirvel "/S$work" --he
exit $status
