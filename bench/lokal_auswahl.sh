#!/bin/bash
# Reading the local selection of 100 000 files in 1 000 folders (flags included), first with
# every file new, then with none new, against `find DIR -type f -printf '%s %T@\n'` in the same
# run. Prints the median of three runs each, the ratio (target: at most 3) and the peak resident
# memory of the selection (target: under 150 MB). Then every file is rewritten with its own bytes
# (new times, content hashes stored as an upload stores them): the selection hashes every file
# and finds none new; printed against the same find and against `xxh128sum` of every file.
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
# Wall time of xxh128sum over every file in milliseconds (its progress display on standard
# error would fill the log with blank lines).
xxh_ms() {
    local a b
    a=$(date +%s%N)
    find "$BAUM" -type f -exec xxh128sum {} + >/dev/null 2>&1
    b=$(date +%s%N)
    echo "scale=1; ($b - $a) / 1000000" | bc
}
# Wall time of the whole selection program (start-up included) in milliseconds, and its output.
# With VORLAGE set, the store starts each run as a copy of that file (a run refreshes its rows).
auswahl_ms() {
    local a b aus
    if [ -n "${VORLAGE:-}" ]; then
        rm -f "$ARBEIT"/tarvik.db*
        cp "$VORLAGE" "$ARBEIT/tarvik.db"
    fi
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

# Every file written anew with its own bytes: new times, same content.
rm -f "$ARBEIT"/tarvik.db*
"$PROGRAMM" "$BAUM" "$ARBEIT/tarvik.db" --alle-gesendet-mit-inhalt >/dev/null
cp "$ARBEIT/tarvik.db" "$ARBEIT/vorlage.db"
/usr/bin/python3 - "$BAUM" <<'PY'
import os, sys
for wurzel, _, dateien in os.walk(sys.argv[1]):
    for d in dateien:
        p = os.path.join(wurzel, d)
        with open(p, "rb") as f:
            inhalt = f.read()
        with open(p, "wb") as f:
            f.write(inhalt)
PY
if command -v xxh128sum >/dev/null; then
    find "$BAUM" -type f >/dev/null
    f=() x=() s=()
    for i in 1 2 3; do
        f+=("$(find_ms)")
        x+=("$(xxh_ms)")
        zeile=$(VORLAGE="$ARBEIT/vorlage.db" auswahl_ms)
        s+=("$(echo "$zeile" | cut -d' ' -f1)")
        zeilen=$(echo "$zeile" | cut -d' ' -f3)
        markiert=$(echo "$zeile" | cut -d' ' -f4)
        spitze=$(echo "$zeile" | cut -d' ' -f5)
    done
    fm=$(printf '%s\n' "${f[@]}" | median)
    xm=$(printf '%s\n' "${x[@]}" | median)
    sm=$(printf '%s\n' "${s[@]}" | median)
    printf '%-12s find %8.1f ms   xxh128sum %8.1f ms   Auswahl %8.1f ms   zu find %5.2f   zu xxh128sum %5.2f   %s Zeilen, %s markiert   Spitze %d MB\n' \
        "gleicher Inhalt" "$fm" "$xm" "$sm" "$(echo "scale=3; $sm / $fm" | bc)" \
        "$(echo "scale=3; $sm / $xm" | bc)" "$zeilen" "$markiert" "$((spitze / 1024))"
else
    echo "xxh128sum fehlt (Debian-Paket xxhash): Lauf mit gleichem Inhalt übersprungen"
fi
