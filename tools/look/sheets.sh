#!/bin/sh
# Contact sheets of the last four parts from a folder of stills a second apart.
# usage: tools/look/sheets.sh STILLS_DIR OUT_DIR [PREFIX]
set -e
stills=$1 out=$2 prefix=${3:-after}
mkdir -p "$out"
for part in "lattice 134 167" "tunnel 168 209" "tentacles 210 240" "finale 241 289"; do
    set -- $part
    files=""
    for s in $(seq "$2" "$3"); do
        f=$(printf '%s/frame_%09d.png' "$stills" $((s * 1000)))
        [ -f "$f" ] && files="$files $f"
    done
    montage $files -tile 8x -geometry 240x180+2+2 "$out/${prefix}_$1.png"
done
