#!/bin/sh
# The manual page as a reader sees it (rendered, not its source) shows every
# text whose blanks matter with exactly its blanks: a reader copies them.
set -eu
page=$1
rendered=$(mandoc -T utf8 "$page" | sed 's/.\x08//g')
status=0
check() {
    if ! printf '%s\n' "$rendered" | grep -q -F -- "$1"; then
        echo "the rendered $page does not show '$1'" >&2
        status=1
    fi
}
check 'NO.  DATE   UTC    FROM    TO      SUBJECT'          # the JAS listing's header line
check '|                  Cluster                |'          # columns 19 to 59 of a cluster entry
check '----- Do 05.08.93 -----'                              # a closing line
check 'Nummer der Diskette ?  12'                            # the prompt, two blanks, the number
check 'QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten'   # an entry's columns
exit $status
