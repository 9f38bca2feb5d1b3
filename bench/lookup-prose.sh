#!/bin/sh
# Writes Turkish prose to standard output, gathered at bench time from the
# Debian packages installed here: the Turkish manual pages (manpages-tr)
# rendered as text, and the Turkish translations (msgstr only) of every
# message catalogue. Nothing of it is kept in the tree.
set -eu
for page in /usr/share/man/tr/man*/*; do
    [ -f "$page" ] || continue
    case "$page" in
    *.gz) zcat "$page" ;;
    *) cat "$page" ;;
    esac | groff -k -Tutf8 -mandoc -P-c 2>/dev/null | col -bx || true
done
for catalogue in /usr/share/locale/tr/LC_MESSAGES/*.mo; do
    [ -f "$catalogue" ] || continue
    msgunfmt "$catalogue" 2>/dev/null | awk '
        /^msgstr/ { inside = 1; sub(/^msgstr(\[[0-9]+\])? /, ""); }
        /^msgid/ { inside = 0 }
        inside && /^"/ { s = substr($0, 2, length($0) - 2); gsub(/\\n/, " ", s); print s }' || true
done
