#!/usr/bin/env bash
# One unattended run of the program (countdown 0, one auto project, automatic end) that sends
# 2 000 files of 4 KiB in 20 folders, against `lftp -e "mirror -R"` of the same tree to the same
# server in the same run; with "Kopie in Temp" on and off. Two cases:
#   update: the everyday run. The server folders and an older copy of every file are there; all
#           local files were rewritten since (same size, new content, newer time). Target <= 0.8.
#   erst:   the first upload into 20 new folders. Target <= 1.2.
# Server, local tree, configuration and upload-state store all live in /dev/shm. Prints the
# median of RUNDEN pairs per case and setting as a time ratio (Tarvik / lftp). Every run is
# checked: the server's tree must equal the local one.
#   FAELLE="update erst" (default both); KOPIE="1 0"; SERVER=vsftpd (default) or pyftpdlib;
#   RUNDEN=3; ORDNER=20; DATEIEN=100 (per folder);
#   TLS=1: explicit FTP over TLS against vsftpd with require_ssl_reuse=YES (certificate trusted
#   by its fingerprint), lftp with ftp:ssl-force; target <= 1.5 in both cases;
#   BUILD=<build folder with the tarvik executable> (default build-bench, built if needed);
#   PROFIL="perf record -g --" runs the program under a profiler; BEHALTEN=1 keeps the work folder;
#   SICHER=1 sets the project's SicherHochladen (temporary name, then rename; off by default);
#   VERBINDUNGEN=4 the project's number of connections
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
server=${SERVER:-vsftpd}
tls=${TLS:-0}
runden=${RUNDEN:-3}
ordner=${ORDNER:-20}
dateien=${DATEIEN:-100}
faelle=${FAELLE:-update erst}
kopien=${KOPIE:-1 0}

if [ ! -x "$build/tarvik" ]; then
    cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target tarvik -j2 >/dev/null
fi
tarvik="$build/tarvik"

arbeit_anlegen tarvik-senden

# The local tree: ORDNER folders of DATEIEN files of 4 KiB each.
lokal="$arbeit/lokal"
for o in $(seq -w 1 "$ordner"); do
    mkdir -p "$lokal/ordner$o"
    for d in $(seq -w 1 "$dateien"); do
        head -c 4096 /dev/urandom >"$lokal/ordner$o/datei$d.bin"
    done
done
anzahl=$((ordner * dateien))

root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
port=$(freier_port)

tls_ini=()
lftp_tls="set ftp:ssl-allow no;"
if [ "$tls" = 1 ]; then
    [ "$server" = vsftpd ] || { echo "TLS=1 needs SERVER=vsftpd" >&2; exit 2; }
    tls_zertifikat
    tls_ini=("TLS=1" "Zertifikat-SHA256=$fingerabdruck")
    lftp_tls="set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;"
fi

case "$server" in
vsftpd)
    vsftpd_starten "$root" "$port" "$tls"
    # Run as the launching user, vsftpd does not change its root: server paths are real paths.
    ziel="$root/up"
    ;;
pyftpdlib)
    /usr/bin/python3 "$wurzel/tests/support/ftptestserver.py" "$root" bench:bench gast:gast \
        >"$arbeit/py.out" 2>"$arbeit/py.err" &
    server_pid=$!
    for _ in $(seq 50); do grep -q PORT "$arbeit/py.out" 2>/dev/null && break; sleep 0.1; done
    port=$(sed -n 's/^PORT //p' "$arbeit/py.out")
    benutzer=bench
    passwort=bench
    ziel=/up
    ;;
*)
    echo "unknown SERVER=$server" >&2
    exit 2
    ;;
esac
port_abwarten "$port"

# The program's own folders; the password in its stored form (the bench sets the key).
export TARVIK_KENNWORT_SCHLUESSEL=BenchSchluesselAbc
home="$arbeit/home"
konfig="$arbeit/config"
mkdir -p "$home" "$konfig/Tarvik" "$arbeit/run"
chmod 700 "$arbeit/run"
kennwort=$(/usr/bin/python3 -c '
import os, sys
k = os.environ["TARVIK_KENNWORT_SCHLUESSEL"].encode()
t = sys.argv[1].encode("cp1252")
print("".join("%02X" % ((b + k[i % len(k)]) % 256) for i, b in enumerate(t)))' "$passwort")

ini_schreiben() { # $1: "Kopie in Temp" 0 or 1
    printf '%s\r\n' "[Einstellungen]" "Aktuelles Projekt=1" "Abbruch-Zeit=0" \
        "Automatisch beenden=1" "Verbindung trennen=2" "Kopie in Temp=$1" "" \
        "[Projekte]" "1=Bench" "" "[Bench]" "Server=127.0.0.1" "Benutzer=$benutzer" \
        "Kennwort=$kennwort" "Lokales Verzeichnis=$lokal/" "Server-Verzeichnis=$ziel/tarvik" \
        "Passive Übertragung=1" "Connect via LAN=1" "Sound abspielen=0" "Autoprojekt=1" \
        "Dateimaske=*.*" "Unterverzeichnisse=1" "Attribut=1" "Port=$port" \
        "SicherHochladen=${SICHER:-0}" "Verbindungen=${VERBINDUNGEN:-4}" "${tls_ini[@]}" |
        iconv -f UTF-8 -t CP1252 >"$konfig/Tarvik/tarvik.ini"
}

# New content for every local file (same size); its time moves on, so both clients see a change.
neu_schreiben() {
    /usr/bin/python3 - "$lokal" <<'PY'
import os, sys
for wurzel, _, namen in os.walk(sys.argv[1]):
    for n in namen:
        with open(os.path.join(wurzel, n), "wb") as f:
            f.write(os.urandom(4096))
PY
}
# The state before a round: for "update" the server holds the folders and the files as they
# were before the local rewrite, for "erst" nothing.
vorbereiten() { # $1: case
    rm -rf "$root/up/tarvik" "$root/up/lftp"
    if [ "$1" = update ]; then
        cp -r "$lokal" "$root/up/tarvik"
        cp -r "$lokal" "$root/up/lftp"
        sleep 1 # a newer time than the server's copies, also at the listing's precision
        neu_schreiben
    else
        rm -f "$konfig/Tarvik/tarvik.db"*
    fi
    rm -f "$konfig/Tarvik/tarvik.log"
}
pruefen() { # $1: who, $2: run, $3: server folder
    diff -rq "$lokal" "$3" >/dev/null ||
        { echo "$1 run $2: the server's tree differs from the local one" >&2; exit 1; }
}

[ "$tls" = 1 ] && printf 'explicit FTP over TLS, require_ssl_reuse=YES\n'
printf 'server: %s on 127.0.0.1, %d files of 4 KiB in %d folders, all in /dev/shm, median of %d\n' \
    "$server" "$anzahl" "$ordner" "$runden"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for fall in $faelle; do
    case "$fall" in update) grenze=0.8 ;; erst) grenze=1.2 ;; *) echo "unknown case $fall" >&2; exit 2 ;; esac
    [ "$tls" = 1 ] && grenze=1.5 # over TLS both cases: at most 1.5
    for kopie in $kopien; do
        ini_schreiben "$kopie"
        tarvik_zeiten=()
        lftp_zeiten=()
        for i in $(seq "$runden"); do
            vorbereiten "$fall"
            t0=$(jetzt)
            ${PROFIL:-} env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$konfig" \
                XDG_RUNTIME_DIR="$arbeit/run" "$tarvik" >"$arbeit/tarvik.out" 2>"$arbeit/tarvik.err" ||
                { echo "tarvik run $i ended with $?:" >&2; tail -5 "$arbeit/tarvik.err" >&2; exit 1; }
            t1=$(jetzt)
            pruefen tarvik "$i" "$root/up/tarvik"
            t2=$(jetzt)
            lftp -u "$benutzer,$passwort" -p "$port" \
                -e "$lftp_tls mirror -R --no-perms $lokal $ziel/lftp; quit" 127.0.0.1 >/dev/null
            t3=$(jetzt)
            pruefen lftp "$i" "$root/up/lftp"
            tarvik_zeiten+=("$(echo "$t1 - $t0" | bc -l)")
            lftp_zeiten+=("$(echo "$t3 - $t2" | bc -l)")
            printf '  %s, Kopie in Temp=%d, run %d: tarvik %.2f s, lftp %.2f s\n' "$fall" "$kopie" \
                "$i" "${tarvik_zeiten[-1]}" "${lftp_zeiten[-1]}"
        done
        mt=$(median "${tarvik_zeiten[@]}")
        ml=$(median "${lftp_zeiten[@]}")
        printf '%s, Kopie in Temp=%d: tarvik %.2f s, lftp mirror -R %.2f s, ratio (tarvik / lftp): %.2f (target <= %s)\n' \
            "$fall" "$kopie" "$mt" "$ml" "$(echo "$mt / $ml" | bc -l)" "$grenze"
    done
done
printf 'SicherHochladen=%s, Verbindungen=%s, load: %s\n' "${SICHER:-0}" "${VERBINDUNGEN:-4}" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
