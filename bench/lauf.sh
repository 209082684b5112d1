# Sourced after vsftpd.sh by the benchmarks of the program's unattended run (ftp_parallel.sh,
# sftp_senden.sh): the local tree, the program's folders and configuration in $arbeit, one run
# of the program, the rewrite of every local file and the check of a server folder.

# vsftpd_hinter_relais WURZEL VERZOEGERUNG: vsftpd on 127.0.0.1 serving WURZEL behind the relay
# on 127.0.0.2 that holds back every piece VERZOEGERUNG ms each way; the control port and 100
# passive ports are chosen free on both addresses. Sets $port.
vsftpd_hinter_relais() {
    local pasv pasv_ende
    read -r port pasv < <(/usr/bin/python3 -c '
import random, socket
def frei(p):
    try:
        for a in ("127.0.0.1", "127.0.0.2"):
            s = socket.socket(); s.bind((a, p)); s.close()
        return True
    except OSError:
        return False
while True:
    p = random.randrange(20000, 40000)
    if all(frei(q) for q in range(p, p + 101)):
        print(p, p + 1); break')
    pasv_ende=$((pasv + 99))
    vsftpd_starten "$1" "$port" 0 pasv_address=127.0.0.2 pasv_addr_resolve=NO \
        "pasv_min_port=$pasv" "pasv_max_port=$pasv_ende"
    port_abwarten "$port"
    relais_starten --verzoegerung "$2" "$port" "$pasv-$pasv_ende"
}

# baum_anlegen ORDNER DATEIEN: $lokal with ORDNER folders of DATEIEN files of 4 KiB; sets anzahl.
baum_anlegen() {
    lokal="$arbeit/lokal"
    /usr/bin/python3 - "$lokal" "$1" "$2" <<'PY'
import os, sys
for o in range(1, int(sys.argv[2]) + 1):
    ordner = os.path.join(sys.argv[1], "ordner%02d" % o)
    os.makedirs(ordner)
    for d in range(1, int(sys.argv[3]) + 1):
        with open(os.path.join(ordner, "datei%03d.bin" % d), "wb") as f:
            f.write(os.urandom(4096))
PY
    anzahl=$(($1 * $2))
}

# New content for every local file (same size); its time moves on, so every client sees a change.
neu_schreiben() {
    /usr/bin/python3 - "$lokal" <<'PY'
import os, sys
for wurzel, _, namen in os.walk(sys.argv[1]):
    for n in namen:
        with open(os.path.join(wurzel, n), "wb") as f:
            f.write(os.urandom(4096))
PY
}

# The program's own folders; sets home, konfig and the key for stored passwords.
programm_einrichten() {
    export TARVIK_KENNWORT_SCHLUESSEL=BenchSchluesselAbc
    home="$arbeit/home"
    konfig="$arbeit/config"
    mkdir -p "$home" "$konfig/Tarvik" "$arbeit/run"
    chmod 700 "$arbeit/run"
}

# kennwort_kodiert PASSWORT: the password as the configuration stores it.
kennwort_kodiert() {
    /usr/bin/python3 -c '
import os, sys
k = os.environ["TARVIK_KENNWORT_SCHLUESSEL"].encode()
t = sys.argv[1].encode("cp1252")
print("".join("%02X" % ((b + k[i % len(k)]) % 256) for i, b in enumerate(t)))' "$1"
}

# ini_schreiben SERVER-ZEILE...: one auto project "Bench" that sends $lokal to $ziel/tarvik and
# ends by itself; the lines given (Server=, Port=, Benutzer=, ...) are added to the project.
ini_schreiben() {
    printf '%s\r\n' "[Einstellungen]" "Aktuelles Projekt=1" "Abbruch-Zeit=0" \
        "Automatisch beenden=1" "Verbindung trennen=2" "Kopie in Temp=${KOPIE:-0}" "" \
        "[Projekte]" "1=Bench" "" "[Bench]" "Lokales Verzeichnis=$lokal/" \
        "Server-Verzeichnis=$ziel/tarvik" "Passive Übertragung=1" "Connect via LAN=1" \
        "Sound abspielen=0" "Autoprojekt=1" "Dateimaske=*.*" "Unterverzeichnisse=1" "Attribut=1" \
        "SicherHochladen=${SICHER:-0}" "$@" |
        iconv -f UTF-8 -t CP1252 >"$konfig/Tarvik/tarvik.ini"
}

# vorbereiten FALL SERVERORDNER: for "update" the server folder holds tarvik/ and lftp/ with the
# files as they were before the local rewrite, for "erst" nothing (and the program forgets what
# it sent).
vorbereiten() {
    rm -rf "$2/tarvik" "$2/lftp"
    if [ "$1" = update ]; then
        cp -r "$lokal" "$2/tarvik"
        cp -r "$lokal" "$2/lftp"
        sleep 1 # a newer time than the server's copies, also at the listing's precision
        neu_schreiben
    else
        rm -f "$konfig/Tarvik/tarvik.db"*
    fi
    rm -f "$konfig/Tarvik/tarvik.log"
}

# tarvik_laufen RUN: one unattended run; fails the benchmark when the program fails.
tarvik_laufen() {
    env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$konfig" \
        XDG_RUNTIME_DIR="$arbeit/run" "$tarvik" >"$arbeit/tarvik.out" 2>"$arbeit/tarvik.err" ||
        { echo "tarvik run $1 ended with $?:" >&2; tail -n 5 "$arbeit/tarvik.err" "$arbeit/tarvik.out" >&2; exit 1; }
}

# pruefen WHO RUN FOLDER: the server's tree must equal the local one.
pruefen() {
    diff -rq "$lokal" "$3" >/dev/null ||
        { echo "$1 run $2: the server's tree differs from the local one" >&2; exit 1; }
}

# The program, built in $build when missing.
tarvik_bauen() {
    if [ ! -x "$build/tarvik" ]; then
        cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$build" --target tarvik -j2 >/dev/null
    fi
    tarvik="$build/tarvik"
}
