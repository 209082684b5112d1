#!/usr/bin/env bash
# The FTP client window's folder upload of many sibling folders: 500 and 4 000 empty folders
# side by side, each uploaded through the window's UploadVerzeichnis (ftp_ordner_bench) into
# vsftpd (server root in /dev/shm). Prints the time per folder of both and their ratio; the
# tree's lookups must not grow with its size (target: 4 000 cost at most 1.5 x per folder what
# 500 cost). The upload of an empty folder (start, connect, tree) is taken off both times first.
# Median of RUNDEN runs.
#   RUNDEN=3; KLEIN=500; GROSS=4000; BUILD=<build folder>
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
runden=${RUNDEN:-3}
klein=${KLEIN:-500}
gross=${GROSS:-4000}

if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$wurzel" -B "$build" -DTARVIK_BENCH=ON >/dev/null
else
    cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target ftp_ordner_bench -j2 >/dev/null
bench="$build/bench/ftp_ordner_bench"

arbeit_anlegen tarvik-geschwister
for n in 0 "$klein" "$gross"; do
    mkdir -p "$arbeit/g$n"
    [ "$n" -eq 0 ] || (cd "$arbeit/g$n" && seq -f "o%05g" "$n" | xargs mkdir)
done

root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
port=$(freier_port)
vsftpd_starten "$root" "$port" 0
port_abwarten "$port"

# hochladen N: seconds for the upload of the N sibling folders, checked on the server.
hochladen() {
    rm -rf "${root:?}/up/"*
    local t0 t1
    t0=$(jetzt)
    "$bench" ordner 127.0.0.1 "$port" "$benutzer" "$passwort" "$arbeit/g$1" "$root/up" \
        >"$arbeit/bench.out"
    t1=$(jetzt)
    local da
    da=$(find "$root/up/g$1" -mindepth 1 -maxdepth 1 -type d | wc -l)
    [ "$da" -eq "$1" ] || { echo "upload of $1 folders: $da arrived" >&2; exit 1; }
    echo "$t1 - $t0" | bc -l
}

zeiten_leer=()
zeiten_klein=()
zeiten_gross=()
for i in $(seq "$runden"); do
    zeiten_leer+=("$(hochladen 0)")
    zeiten_klein+=("$(hochladen "$klein")")
    zeiten_gross+=("$(hochladen "$gross")")
    printf 'run %d: empty %.2f s, %d folders %.2f s, %d folders %.2f s\n' "$i" \
        "${zeiten_leer[-1]}" "$klein" "${zeiten_klein[-1]}" "$gross" "${zeiten_gross[-1]}"
done
tl=$(median "${zeiten_leer[@]}")
tk=$(median "${zeiten_klein[@]}")
tg=$(median "${zeiten_gross[@]}")
pk=$(echo "($tk - $tl) / $klein * 1000" | bc -l)
pg=$(echo "($tg - $tl) / $gross * 1000" | bc -l)
printf 'vsftpd on 127.0.0.1 into /dev/shm, median of %d; load: %s\n' "$runden" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'per folder: %d folders %.2f ms, %d folders %.2f ms\n' "$klein" "$pk" "$gross" "$pg"
printf 'ratio (per folder %d / per folder %d): %.2f (target <= 1.5)\n' "$gross" "$klein" \
    "$(echo "$pg / $pk" | bc -l)"
