#!/usr/bin/env bash
# The FTP client window's transfers over loopback against the usual tools, to the same vsftpd
# (server root in /dev/shm) in the same run; median of RUNDEN pairs, printed as ratios:
#   folder upload: 2 000 files of 4 KiB in 20 folders through the window's UploadVerzeichnis
#                  against `lftp -e "mirror -R"` (target: at most 1.5 x lftp's time)
#   single file:   one 1 GiB file through EineDateiUploaden against `curl -T`
#                  (target: at least 0.9 x curl's throughput)
#   RUNDEN=3; GROESSE_MB=1024; BUILD=<build folder>; SICHER=1 for the project setting
#   SicherHochladen (temporary name, then rename; off by default)
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
runden=${RUNDEN:-3}
groesse_mb=${GROESSE_MB:-1024}

if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$wurzel" -B "$build" -DTARVIK_BENCH=ON >/dev/null
else
    cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target ftp_ordner_bench -j2 >/dev/null
bench="$build/bench/ftp_ordner_bench"

arbeit_anlegen tarvik-bench

# The folder tree: 20 folders (4 at the top, 4 below each of them) of 100 files of 4 KiB.
baum="$arbeit/baum"
for o in $(seq 4); do
    for u in "" $(seq 4); do
        ordner="$baum/o$o${u:+/u$u}"
        mkdir -p "$ordner"
        for d in $(seq 100); do head -c 4096 /dev/urandom >"$ordner/d$d.html"; done
    done
done
anzahl=$(find "$baum" -type f | wc -l)
quelle="$arbeit/quelle.bin"
head -c $((groesse_mb * 1024 * 1024)) /dev/urandom >"$quelle"

root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
port=$(freier_port)
vsftpd_starten "$root" "$port" 0
port_abwarten "$port"

gleich() { diff -r "$1" "$2" >/dev/null; }

ordner_tarvik=()
ordner_lftp=()
datei_tarvik=()
datei_curl=()
for i in $(seq "$runden"); do
    rm -rf "${root:?}/up/"*
    t0=$(jetzt)
    "$bench" ordner 127.0.0.1 "$port" "$benutzer" "$passwort" "$baum" "$root/up" >"$arbeit/bench.out"
    t1=$(jetzt)
    gleich "$baum" "$root/up/baum" || { echo "folder upload $i: trees differ" >&2; exit 1; }
    rm -rf "${root:?}/up/"*
    t2=$(jetzt)
    lftp -u "$benutzer,$passwort" -p "$port" \
        -e "set ftp:passive-mode true; mirror -R $baum up/baum; quit" 127.0.0.1 >/dev/null
    t3=$(jetzt)
    gleich "$baum" "$root/up/baum" || { echo "lftp $i: trees differ" >&2; exit 1; }
    ordner_tarvik+=("$(echo "$t1 - $t0" | bc -l)")
    ordner_lftp+=("$(echo "$t3 - $t2" | bc -l)")
    printf 'run %d folder: tarvik %.2f s (%s), lftp %.2f s\n' "$i" "${ordner_tarvik[-1]}" \
        "$(xargs <"$arbeit/bench.out")" "${ordner_lftp[-1]}"

    rm -rf "${root:?}/up/"*
    t0=$(jetzt)
    "$bench" datei 127.0.0.1 "$port" "$benutzer" "$passwort" "$quelle" "$root/up" >"$arbeit/bench.out"
    t1=$(jetzt)
    cmp -s "$quelle" "$root/up/quelle.bin" || { echo "upload $i: file differs" >&2; exit 1; }
    rm -rf "${root:?}/up/"*
    t2=$(jetzt)
    curl -s -S --user "$benutzer:$passwort" -T "$quelle" "ftp://127.0.0.1:$port/up/quelle.bin"
    t3=$(jetzt)
    cmp -s "$quelle" "$root/up/quelle.bin" || { echo "curl $i: file differs" >&2; exit 1; }
    datei_tarvik+=("$(echo "$t1 - $t0" | bc -l)")
    datei_curl+=("$(echo "$t3 - $t2" | bc -l)")
    printf 'run %d file:   tarvik %.2f s (%s), curl %.2f s\n' "$i" "${datei_tarvik[-1]}" \
        "$(xargs <"$arbeit/bench.out")" "${datei_curl[-1]}"
done

ot=$(median "${ordner_tarvik[@]}")
ol=$(median "${ordner_lftp[@]}")
dt=$(median "${datei_tarvik[@]}")
dc=$(median "${datei_curl[@]}")
printf 'vsftpd on 127.0.0.1 into /dev/shm, median of %d, SicherHochladen %s; load: %s\n' \
    "$runden" "${SICHER:-0}" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'folder upload (%d files of 4 KiB, 20 folders): tarvik %.2f s, lftp mirror -R %.2f s\n' \
    "$anzahl" "$ot" "$ol"
printf 'ratio (tarvik time / lftp time): %.2f (target <= 1.5, aim 1.0)\n' "$(echo "$ot / $ol" | bc -l)"
printf 'single file (%d MiB): tarvik %.2f s (%.0f MiB/s), curl -T %.2f s (%.0f MiB/s)\n' \
    "$groesse_mb" "$dt" "$(echo "$groesse_mb / $dt" | bc -l)" "$dc" "$(echo "$groesse_mb / $dc" | bc -l)"
printf 'ratio (tarvik throughput / curl throughput): %.2f (target >= 0.9)\n' "$(echo "$dc / $dt" | bc -l)"
