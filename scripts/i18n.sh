#!/bin/sh
# The English translation's upkeep.
#   scripts/i18n.sh update AREA...   refresh translations/AREA_en.ts from src/AREA (new texts come in
#                                    unfinished; fill their <translation> and drop type="unfinished")
#   scripts/i18n.sh check            fail when a text a user can see has no English translation, or a
#                                    Chinese text in the code is not marked for translation
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
LUPDATE=${LUPDATE:-lupdate}
han='[\x{3400}-\x{9fff}\x{3000}-\x{303f}\x{ff00}-\x{ffef}]'

# Areas whose code or forms hold Chinese text.
text_areas() {
    for dir in src/*/; do
        area=$(basename "$dir")
        if grep -rlqP "$han" --include='*.cpp' --include='*.h' --include='*.ui' "$dir"; then echo "$area"; fi
    done
}

update() {
    for area in "$@"; do
        "$LUPDATE" -silent -locations none -no-obsolete -target-language en "src/$area" -ts "translations/${area}_en.ts"
    done
}

check() {
    status=0
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    for area in $(text_areas); do
        ts="translations/${area}_en.ts"
        if [ ! -f "$ts" ]; then
            echo "src/$area: no English translation ($ts is missing)"
            status=1
            continue
        fi
        cp "$ts" "$tmp/$area.ts"
        # A text lupdate cannot read (tr() without a class that has Q_OBJECT, a text built at run time) is a
        # text nobody translates: its warnings fail the check.
        if ! "$LUPDATE" -locations none -no-obsolete "src/$area" -ts "$tmp/$area.ts" >"$tmp/$area.log" 2>&1 ||
            grep -qi "warning\|error" "$tmp/$area.log"; then
            echo "src/$area: lupdate complains:"
            sed 's/^/    /' "$tmp/$area.log"
            status=1
        fi
        # Every message after the refresh must carry a finished, non-empty translation.
        missing=$(awk '
            /<source>/ { src = $0; sub(/.*<source>/, "", src); sub(/<\/source>.*/, "", src) }
            /<translation/ {
                if ($0 ~ /type="unfinished"/ || $0 ~ /<translation><\/translation>/ || $0 ~ /<translation\/>/)
                    print "    " src
            }' "$tmp/$area.ts")
        if [ -n "$missing" ]; then
            echo "src/$area: texts without an English translation (run scripts/i18n.sh update $area):"
            echo "$missing"
            status=1
        fi
    done
    # A Chinese literal in the code must sit in tr(), translate() or QT_TRANSLATE_NOOP()/QT_TR_NOOP() on
    # its own line; one that is not shown to a user says so with "// notr".
    unmarked=$(grep -rnP --include='*.cpp' --include='*.h' "\"[^\"]*$han" src |
        grep -vP '^[^:]+:[0-9]+:\s*(//|\*|/\*)' |
        grep -vP '(\btr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP|QT_TRID_NOOP)\s*\(' |
        grep -v '// notr' || true)
    if [ -n "$unmarked" ]; then
        echo "Chinese texts not marked for translation:"
        echo "$unmarked" | sed 's/^/    /'
        status=1
    fi
    [ "$status" -eq 0 ] && echo "translations: complete"
    return "$status"
}

cmd=${1:-check}
[ $# -gt 0 ] && shift
case "$cmd" in
    update) update "$@" ;;
    check) check ;;
    *) echo "usage: $0 update AREA... | check" >&2; exit 2 ;;
esac
