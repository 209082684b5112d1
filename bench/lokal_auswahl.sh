#!/bin/bash
# Reading the local selection of 100 000 files in 1 000 folders (flags included), first with
# every file new, then with none new, against `find DIR -type f -printf '%s %T@\n'` in the same
# run. Prints the median of three runs each, the ratio (target: at most 3) and the peak resident
# memory of the selection (target: under 150 MB).
set -euo pipefail
QUELLE="$(cd "$(dirname "$0")/.." && pwd)"
BAU="${BAU:-$QUELLE/build-bench}"
ORDNER_ANZAHL="${ORDNER_ANZAHL:-1000}"
DATEIEN_JE_ORDNER="${DATEIEN_JE_ORDNER:-100}"

cmake -S "$QUELLE" -B "$BAU" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_BENCH=ON >/dev/null
cmake --build "$BAU" --target lokal_auswahl_bench -j2 >/dev/null
PROGRAMM="$BAU/bench/lokal_auswahl_bench"

ARBEIT="$(mktemp -d)"
trap 'rm -rf "$ARBEIT"' EXIT
BAUM="$ARBEIT/baum"
/usr/bin/python3 - "$BAUM" "$ORDNER_ANZAHL" "$DATEIEN_JE_ORDNER" <<'PY'
import os, sys
wurzel, ordner, dateien = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for o in range(ordner):
    pfad = os.path.join(wurzel, "ordner%02d" % (o % 10), "teil%04d" % o)
    os.makedirs(pfad, exist_ok=True)
    for d in range(dateien):
        with open(os.path.join(pfad, "datei%03d.html" % d), "wb") as f:
            f.write(b"x" * (d % 50 + 1))
PY
echo "Baum: $ORDNER_ANZAHL Ordner x $DATEIEN_JE_ORDNER Dateien in $BAUM"

median() { sort -g | sed -n 2p; }
# Wall time of the find reference in milliseconds.
find_ms() {
    local a b
    a=$(date +%s%N)
    find "$BAUM" -type f -printf '%s %T@\n' >/dev/null
    b=$(date +%s%N)
    echo "scale=1; ($b - $a) / 1000000" | bc
}
# Wall time of the whole selection program (start-up included) in milliseconds, and its output.
auswahl_ms() {
    local a b aus
    a=$(date +%s%N)
    aus=$("$PROGRAMM" "$BAUM" "$ARBEIT/tarvik.db")
    b=$(date +%s%N)
    echo "$(echo "scale=1; ($b - $a) / 1000000" | bc) $aus"
}

find "$BAUM" -type f >/dev/null # warm cache for both
lauf() {
    local name="$1" f=() s=() zeile spitze=0 zeilen markiert
    for i in 1 2 3; do
        f+=("$(find_ms)")
        zeile=$(auswahl_ms)
        s+=("$(echo "$zeile" | cut -d' ' -f1)")
        zeilen=$(echo "$zeile" | cut -d' ' -f3)
        markiert=$(echo "$zeile" | cut -d' ' -f4)
        spitze=$(echo "$zeile" | cut -d' ' -f5)
    done
    local fm sm
    fm=$(printf '%s\n' "${f[@]}" | median)
    sm=$(printf '%s\n' "${s[@]}" | median)
    printf '%-12s find %8.1f ms   Auswahl %8.1f ms   Verhaeltnis %5.2f (Ziel <= 3)   %s Zeilen, %s markiert   Spitze %d MB (Ziel < 150)\n' \
        "$name" "$fm" "$sm" "$(echo "scale=3; $sm / $fm" | bc)" "$zeilen" "$markiert" "$((spitze / 1024))"
}

rm -f "$ARBEIT"/tarvik.db*
lauf "alle neu"
"$PROGRAMM" "$BAUM" "$ARBEIT/tarvik.db" --alle-gesendet >/dev/null
lauf "keine neu"
