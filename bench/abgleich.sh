#!/usr/bin/env bash
# Comparing a site with the server over a wire of 40 ms round trip: the program's site check
# (`tarvik -ohnefenster -abgleich -vorschau`, which lists the server tree over the project's
# connections and compares every local file) against `lftp mirror -R --dry-run` (the same
# listing work, one connection). vsftpd behind the delaying relay (bench/relais.py, 20 ms each
# way on the control port and every passive port); a site of 20 000 files in 400 folders whose
# server copy matches the local one. vsftpd offers no MLSD, so both list with LIST. Target:
# Tarvik at most 0.7 x lftp's time with 4 connections. Everything lives in /dev/shm; prints the
# median of RUNDEN pairs as a time ratio (Tarvik / lftp); every run is checked.
#   RUNDEN=3; ORDNER=400; DATEIEN=50 (per folder); VERBINDUNGEN=4; VERZOEGERUNG=20 (ms each
#   way); LFTP_PARALLEL=1 (lftp's --parallel); LFTP_MDTM=0 turns off lftp's MDTM per file,
#   which it sends where LIST gives no seconds (then both sides only list); BUILD=<build folder
#   with the tarvik executable>
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
. "$hier/sshd.sh"
. "$hier/lauf.sh"
runden=${RUNDEN:-3}
ordner=${ORDNER:-400}
dateien=${DATEIEN:-50}
verbindungen=${VERBINDUNGEN:-4}
verzoegerung=${VERZOEGERUNG:-20}
lftp_parallel=${LFTP_PARALLEL:-1}
lftp_mdtm=on
[ "${LFTP_MDTM:-1}" = 0 ] && lftp_mdtm=off
tarvik_bauen

arbeit_anlegen tarvik-abgleich
# Small files: the work is the listing, not the bytes.
lokal="$arbeit/lokal"
/usr/bin/python3 - "$lokal" "$ordner" "$dateien" <<'PY'
import os, sys
for o in range(1, int(sys.argv[2]) + 1):
    ordner = os.path.join(sys.argv[1], "ordner%03d" % o)
    os.makedirs(ordner)
    for d in range(1, int(sys.argv[3]) + 1):
        with open(os.path.join(ordner, "datei%03d.htm" % d), "wb") as f:
            f.write(b"x" * (o + d))
PY
anzahl=$((ordner * dateien))
root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
ziel="$root/up"
cp -a "$lokal" "$ziel/tarvik"
cp -a "$lokal" "$ziel/lftp"

vsftpd_hinter_relais "$root" "$verzoegerung"

programm_einrichten
ini_schreiben "Server=127.0.0.2" "Port=$port" "Benutzer=$benutzer" \
    "Kennwort=$(kennwort_kodiert "$passwort")" "Verbindungen=$verbindungen"

# One site check; it must find the server as the local side (exit status 0).
abgleich_laufen() {
    local status=0
    env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$konfig" \
        XDG_RUNTIME_DIR="$arbeit/run" "$tarvik" -ohnefenster -abgleich -vorschau \
        >"$arbeit/tarvik.out" 2>"$arbeit/tarvik.err" || status=$?
    # Every folder listed (the top one too), and the server found as it should be.
    if [ "$status" != 0 ] || ! grep -q "Server stimmt überein" "$arbeit/tarvik.out" ||
        ! grep -q "Abgleich: $((ordner + 1)) Verzeichnisse" "$arbeit/tarvik.out"; then
        echo "tarvik run $1 ended with $status:" >&2
        tail -n 5 "$arbeit/tarvik.err" "$arbeit/tarvik.out" >&2
        exit 1
    fi
}

printf 'vsftpd behind the relay (%d ms each way), %d files in %d folders, all in /dev/shm, median of %d\n' \
    "$verzoegerung" "$anzahl" "$ordner" "$runden"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
tarvik_zeiten=()
lftp_zeiten=()
paare=()
for i in $(seq "$runden"); do
    t0=$(jetzt)
    abgleich_laufen "$i"
    t1=$(jetzt)
    lftp -u "$benutzer,$passwort" -p "$port" -e "set ftp:ssl-allow no; set ftp:use-mdtm $lftp_mdtm; mirror -R --dry-run \
--no-perms --parallel=$lftp_parallel $lokal $ziel/lftp; quit" 127.0.0.2 >"$arbeit/lftp.out"
    t2=$(jetzt)
    # lftp read the whole tree: a dry run over a matching copy plans nothing to send.
    if grep -q "^put " "$arbeit/lftp.out"; then
        echo "lftp run $i: the server's copy differs ($(grep -c '^put ' "$arbeit/lftp.out") puts)" >&2
        exit 1
    fi
    tarvik_zeiten+=("$(echo "$t1 - $t0" | bc -l)")
    lftp_zeiten+=("$(echo "$t2 - $t1" | bc -l)")
    paare+=("$(echo "${tarvik_zeiten[-1]} / ${lftp_zeiten[-1]}" | bc -l)")
    printf '  run %d: tarvik %.2f s, lftp %.2f s\n' "$i" "${tarvik_zeiten[-1]}" "${lftp_zeiten[-1]}"
done
mt=$(median "${tarvik_zeiten[@]}")
ml=$(median "${lftp_zeiten[@]}")
printf 'compare: tarvik -abgleich -vorschau (%d connections) %.2f s, lftp mirror -R --dry-run --parallel=%d (ftp:use-mdtm %s) %.2f s, ratio (tarvik / lftp): %.2f (target <= 0.7)\n' \
    "$verbindungen" "$mt" "$lftp_parallel" "$lftp_mdtm" "$ml" "$(echo "$mt / $ml" | bc -l)"
printf '    median of the pair ratios: %.2f\n' "$(median "${paare[@]}")"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
