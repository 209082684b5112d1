#!/usr/bin/env bash
# Watching the local folder (the switch -beobachten) against vsftpd over loopback, everything in
# /dev/shm. Three cases:
#   latenz: 20 saves of one file, each BeobachtenRuhe + 1 s after the last; from the file's close
#           to its byte-exact arrival on the server. Target: median <= BeobachtenRuhe + 300 ms.
#   schwall: 1 000 changed files in 50 folders written at once; all must arrive, each once (one
#           "erfolgreich gesendet" line per file).
#   gross:  a tree of 100 000 files in 2 000 folders, all sent before: from the start until the
#           watch is set up (target: within 2 s), then 5 saves; peak resident memory (target:
#           under 150 MB) and the folder reads (getdents64) during the saves (target: none, a
#           save costs no scan of the tree).
#   FAELLE="latenz schwall gross" (default all); RUHE=1500 (BeobachtenRuhe in ms);
#   BUILD=<build folder with tarvik and the benchmark programs> (default build-bench, built with
#   -DTARVIK_BENCH=ON if needed); VERBINDUNGEN=4; BEHALTEN=1 keeps the work folder.
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
. "$hier/lauf.sh"
faelle=${FAELLE:-latenz schwall gross}
ruhe=${RUHE:-1500}

if [ ! -x "$build/tarvik" ] || [ ! -x "$build/bench/lokal_auswahl_bench" ]; then
    cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON >/dev/null
    cmake --build "$build" --target tarvik lokal_auswahl_bench -j4 >/dev/null
fi
tarvik="$build/tarvik"

arbeit_anlegen tarvik-beobachten
root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
port=$(freier_port)
vsftpd_starten "$root" "$port" 0
port_abwarten "$port"
ziel="$root/up"
programm_einrichten

# beobachten_starten: the program with -beobachten in the background (tarvik_pid), its output
# in $arbeit/tarvik.out; waits until it watches and sets bereit_ms (from the start).
beobachten_starten() {
    rm -f "$konfig/Tarvik/tarvik.log"
    printf '%s\r\n' "[Einstellungen]" "Aktuelles Projekt=1" "Abbruch-Zeit=0" \
        "Verbindung trennen=2" "Kopie in Temp=0" "BeobachtenRuhe=$ruhe" "" \
        "[Projekte]" "1=Bench" "" "[Bench]" "Lokales Verzeichnis=$lokal/" \
        "Server-Verzeichnis=$ziel/tarvik" "Passive Übertragung=1" "Connect via LAN=1" \
        "Sound abspielen=0" "Autoprojekt=1" "Dateimaske=*.*" "Unterverzeichnisse=1" "Attribut=1" \
        "SicherHochladen=0" "Verbindungen=${VERBINDUNGEN:-4}" "Server=127.0.0.1" "Port=$port" \
        "Benutzer=$benutzer" "Kennwort=$(kennwort_kodiert "$passwort")" |
        iconv -f UTF-8 -t CP1252 >"$konfig/Tarvik/tarvik.ini"
    local t0
    t0=$(jetzt)
    env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$konfig" \
        XDG_RUNTIME_DIR="$arbeit/run" "$tarvik" -beobachten >"$arbeit/tarvik.out" \
        2>"$arbeit/tarvik.err" &
    tarvik_pid=$!
    weitere_pids="$tarvik_pid"
    for _ in $(seq 6000); do
        grep -q '^Beobachtet: ' "$arbeit/tarvik.out" 2>/dev/null && break
        kill -0 "$tarvik_pid" 2>/dev/null || { echo "tarvik ended:" >&2; tail "$arbeit/tarvik.err" >&2; exit 1; }
        sleep 0.01
    done
    bereit_ms=$(echo "($(jetzt) - $t0) * 1000" | bc -l)
}
beobachten_beenden() {
    kill -TERM "$tarvik_pid"
    local status=0
    wait "$tarvik_pid" || status=$?
    weitere_pids=""
    [ "$status" = 0 ] || { echo "tarvik ended with $status after SIGTERM" >&2; exit 1; }
}
spitze_mb() { awk '/^VmHWM:/ {printf "%.1f", $2 / 1024}' "/proc/$tarvik_pid/status"; }

# speichern_messen DATEI SERVERDATEI N PAUSE: N saves of DATEI with new bytes; for each the time
# in ms from its close until SERVERDATEI holds exactly those bytes, one a line.
speichern_messen() {
    /usr/bin/python3 - "$@" <<'PY'
import os, sys, time
datei, server, n, pause = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
for i in range(n):
    inhalt = os.urandom(4096) + b"save %d" % i
    with open(datei, "wb") as f:
        f.write(inhalt)
    t0 = time.monotonic()
    while True:
        try:
            with open(server, "rb") as f:
                if f.read() == inhalt:
                    break
        except OSError:
            pass
        if time.monotonic() - t0 > 60:
            sys.exit("save %d did not arrive within 60 s" % i)
        time.sleep(0.005)
    print("%.0f" % ((time.monotonic() - t0) * 1000), flush=True)
    time.sleep(pause)
PY
}

printf 'vsftpd on 127.0.0.1, all in /dev/shm, BeobachtenRuhe=%s ms, load: %s\n' "$ruhe" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
for fall in $faelle; do
    rm -rf "$arbeit/lokal" "$ziel/tarvik" "$konfig/Tarvik/tarvik.db"*
    case "$fall" in
    latenz)
        baum_anlegen 2 5
        beobachten_starten
        mapfile -t zeiten < <(speichern_messen "$lokal/ordner01/datei001.bin" \
            "$ziel/tarvik/ordner01/datei001.bin" 20 "$(echo "$ruhe / 1000 + 1" | bc -l)")
        beobachten_beenden
        printf 'latenz: close to arrival over 20 saves: median %s ms, min %s, max %s (target <= %s ms)\n' \
            "$(median "${zeiten[@]}")" "$(printf '%s\n' "${zeiten[@]}" | sort -g | head -1)" \
            "$(printf '%s\n' "${zeiten[@]}" | sort -g | tail -1)" "$((ruhe + 300))"
        ;;
    schwall)
        baum_anlegen 50 20
        beobachten_starten # sends the first copy of the tree, then watches
        t0=$(jetzt)
        neu_schreiben
        for _ in $(seq 12000); do
            diff -rq "$lokal" "$ziel/tarvik" >/dev/null 2>&1 && break
            sleep 0.01
        done
        t1=$(jetzt)
        pruefen tarvik schwall "$ziel/tarvik"
        sleep 1 # a second burst would show here
        beobachten_beenden
        # The first run sent every file once, the burst once more: two lines per file.
        doppelt=$(grep -o '/[^ ]* erfolgreich gesendet$' "$arbeit/tarvik.out" |
            sort | uniq -c | awk '$1 != 2' | wc -l)
        zeilen=$(grep -c ' erfolgreich gesendet$' "$arbeit/tarvik.out")
        printf 'schwall: %d files in 50 folders all on the server %.2f s after the first write; %d upload lines for 2 x %d files, %d files not sent exactly once by the burst\n' \
            "$anzahl" "$(echo "$t1 - $t0" | bc -l)" "$zeilen" "$anzahl" "$doppelt"
        [ "$doppelt" = 0 ] && [ "$zeilen" = $((2 * anzahl)) ] ||
            { echo "schwall: some file was not sent exactly once" >&2; exit 1; }
        ;;
    gross)
        lokal="$arbeit/lokal"
        /usr/bin/python3 - "$lokal" <<'PY'
import os, sys
for o in range(2000):
    ordner = os.path.join(sys.argv[1], "o%04d" % o)
    os.makedirs(ordner)
    for d in range(50):
        with open(os.path.join(ordner, "d%02d.txt" % d), "wb") as f:
            f.write(b"x" * 100)
PY
        "$build/bench/lokal_auswahl_bench" "$lokal" "$konfig/Tarvik/tarvik.db" --alle-gesendet >/dev/null
        mkdir -p "$ziel/tarvik/o0007"
        beobachten_starten
        sleep 1
        # Every folder read of the program while 5 saves go out.
        strace -f -qq -e trace=getdents64 -o "$arbeit/strace.out" -p "$tarvik_pid" &
        strace_pid=$!
        sleep 1
        mapfile -t zeiten < <(speichern_messen "$lokal/o0007/d07.txt" "$ziel/tarvik/o0007/d07.txt" \
            5 "$(echo "$ruhe / 1000 + 0.5" | bc -l)")
        kill "$strace_pid"
        wait "$strace_pid" 2>/dev/null || true
        lesen=$(grep -c getdents64 "$arbeit/strace.out" || true)
        mb=$(spitze_mb)
        beobachten_beenden
        printf 'gross: 100 000 files in 2 000 folders watched %.0f ms after the start (target <= 2000), peak resident %s MB (target < 150), 5 saves: median %s ms, folder reads during them: %s (target 0)\n' \
            "$bereit_ms" "$mb" "$(median "${zeiten[@]}")" "$lesen"
        ;;
    *)
        echo "unknown case $fall" >&2
        exit 2
        ;;
    esac
done
