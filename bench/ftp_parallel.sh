#!/usr/bin/env bash
# The program's unattended run against `lftp mirror -R --parallel=4` over a wire with 40 ms round
# trip: vsftpd behind the delaying relay (bench/relais.py, 20 ms each way on the control port and
# on every passive port; vsftpd's passive replies point at the relay). 300 files of 4 KiB in 10
# folders, the project with Verbindungen=4. Two cases:
#   update: the server folders and an older copy of every file are there; all local files were
#           rewritten since. Target <= 0.8 with SicherHochladen off, <= 1.0 with it on.
#   erst:   the first upload into 10 new folders. Target <= 1.0.
# Server, local tree, configuration and upload-state store all live in /dev/shm. Prints the
# median of RUNDEN pairs per case as a time ratio (Tarvik / lftp); every run is checked.
#   FAELLE="update erst"; RUNDEN=3; ORDNER=10; DATEIEN=30 (per folder); VERBINDUNGEN=4 (the
#   project's and lftp's); SICHER=1 sets the project's SicherHochladen; KOPIE=0 ("Kopie in Temp");
#   VERZOEGERUNG=20 (ms each way); BUILD=<build folder with the tarvik executable>
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
. "$hier/sshd.sh"
. "$hier/lauf.sh"
runden=${RUNDEN:-3}
faelle=${FAELLE:-update erst}
verbindungen=${VERBINDUNGEN:-4}
verzoegerung=${VERZOEGERUNG:-20}
tarvik_bauen

arbeit_anlegen tarvik-parallel
baum_anlegen "${ORDNER:-10}" "${DATEIEN:-30}"
root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
ziel="$root/up"

vsftpd_hinter_relais "$root" "$verzoegerung"

programm_einrichten
ini_schreiben "Server=127.0.0.2" "Port=$port" "Benutzer=$benutzer" \
    "Kennwort=$(kennwort_kodiert "$passwort")" "Verbindungen=$verbindungen"

printf 'vsftpd behind the relay (%d ms each way), %d files of 4 KiB in %d folders, all in /dev/shm, median of %d\n' \
    "$verzoegerung" "$anzahl" "${ORDNER:-10}" "$runden"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for fall in $faelle; do
    case "$fall" in
    update) grenze=0.8; [ "${SICHER:-0}" = 1 ] && grenze=1.0 ;;
    erst) grenze=1.0 ;;
    *) echo "unknown case $fall" >&2; exit 2 ;;
    esac
    tarvik_zeiten=()
    lftp_zeiten=()
    paare=() # the ratio of each pair: steadier than the medians while others load the machine
    for i in $(seq "$runden"); do
        vorbereiten "$fall" "$ziel"
        t0=$(jetzt)
        tarvik_laufen "$i"
        t1=$(jetzt)
        pruefen tarvik "$i" "$ziel/tarvik"
        t2=$(jetzt)
        lftp -u "$benutzer,$passwort" -p "$port" -e "set ftp:ssl-allow no; mirror -R --no-perms \
--parallel=$verbindungen $lokal $ziel/lftp; quit" 127.0.0.2 >/dev/null
        t3=$(jetzt)
        pruefen lftp "$i" "$ziel/lftp"
        tarvik_zeiten+=("$(echo "$t1 - $t0" | bc -l)")
        lftp_zeiten+=("$(echo "$t3 - $t2" | bc -l)")
        paare+=("$(echo "${tarvik_zeiten[-1]} / ${lftp_zeiten[-1]}" | bc -l)")
        printf '  %s, run %d: tarvik %.2f s, lftp %.2f s\n' "$fall" "$i" "${tarvik_zeiten[-1]}" \
            "${lftp_zeiten[-1]}"
    done
    mt=$(median "${tarvik_zeiten[@]}")
    ml=$(median "${lftp_zeiten[@]}")
    printf '%s: tarvik %.2f s, lftp mirror -R --parallel=%d %.2f s, ratio (tarvik / lftp): %.2f (target <= %s)\n' \
        "$fall" "$mt" "$verbindungen" "$ml" "$(echo "$mt / $ml" | bc -l)" "$grenze"
    printf '    median of the pair ratios: %.2f\n' "$(median "${paare[@]}")"
done
printf 'SicherHochladen=%s, Verbindungen=%d, load: %s\n' "${SICHER:-0}" "$verbindungen" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
