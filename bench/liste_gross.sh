#!/usr/bin/env bash
# A hostile server streams a 600 MiB listing (MLSD with full facts, LIST, or the shortest MLSD
# lines); the session must end that listing with "Verzeichnisliste zu groß: …", list again on
# the same connection, and the process must stay under 300 MB resident (its VmHWM is printed).
#   ART=mlsd|list|kurz (default: all three); MIB=600; BUILD=<build folder>
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$wurzel" -B "$build" -DTARVIK_BENCH=ON >/dev/null
else
    cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target liste_gross_bench -j2 >/dev/null
bench="$build/bench/liste_gross_bench"
mib=${MIB:-600}
status=0
for art in ${ART:-mlsd list kurz}; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    python3 "$hier/feindliche_liste.py" "$port" --art "$art" --mib "$mib" >"/tmp/feind.$$" &
    server=$!
    for _ in $(seq 50); do grep -q BEREIT "/tmp/feind.$$" 2>/dev/null && break; sleep 0.1; done
    echo "== $art, $mib MiB"
    ausgabe=$("$bench" 127.0.0.1 "$port") || status=1
    echo "$ausgabe"
    kb=$(echo "$ausgabe" | awk '/^VmHWM:/ {print $2}')
    if ! echo "$ausgabe" | grep -q "Verzeichnisliste zu groß" || [ "${kb:-999999}" -ge 300000 ]; then
        echo "   VERFEHLT (Ziel: der Fehler, unter 300 MB)"
        status=1
    fi
    wait "$server" 2>/dev/null || true
    rm -f "/tmp/feind.$$"
done
exit $status
