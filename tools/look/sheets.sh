#!/usr/bin/env bash
# One contact sheet per part from stills one second apart (as written by
# `lockstep --frames A:B:1 --out STILLS`): OUT/<part>.png, 8 stills a row.
# Usage: tools/look/sheets.sh STILLS OUT [PART...]
set -euo pipefail
stills="$1"; out="$2"; shift 2
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$out"
grep -o '{[0-9]*, [0-9]*, k[A-Za-z]*}' "$root/driver/timeline.h" | tr -d '{},' |
while read -r start end name; do
    part="$(echo "${name#k}" | tr 'A-Z' 'a-z')"
    if [ "$#" -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$part"; then continue; fi
    files=()
    for ((s = start / 1000; s < end / 1000; ++s)); do
        f="$(printf '%s/frame_%06d000.png' "$stills" "$s")"
        [ -f "$f" ] && files+=("$f")
    done
    [ "${#files[@]}" -gt 0 ] || continue
    montage "${files[@]}" -tile 8x -geometry 240x180+2+2 "$out/$part.png"
    echo "$out/$part.png (${#files[@]} stills)"
done
