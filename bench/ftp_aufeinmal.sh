#!/usr/bin/env bash
# Publishing a whole update at once, over a wire of 40 ms round trip: vsftpd behind the delaying
# relay (bench/relais.py, as in ftp_parallel.sh), or with SFTP=1 OpenSSH's sshd behind it (as in
# sftp_senden.sh), 300 files of 4 KiB in 10 folders, the project with Verbindungen=4 and
# SicherHochladen=1. Each round runs the everyday update three times:
#   sicher:    the ordinary safe upload (AllesAufEinmal=0)
#   aufeinmal: every file staged, then all switched together (AllesAufEinmal=1)
#   lftp:      `lftp mirror -R --parallel=4` (over sftp:// with SFTP=1), straight onto the target
# and prints the median of RUNDEN rounds of: the switch window (first rename sent to last reply,
# from the program's line "N Dateien in X,Y s veröffentlicht"; target <= 0.5 s), aufeinmal /
# sicher (target <= 1.3) and sicher / lftp (target <= 0.7). Every run is checked: the server's
# tree must equal the local one.
#   SFTP=0; RUNDEN=3; ORDNER=10; DATEIEN=30 (per folder); VERBINDUNGEN=4; VERZOEGERUNG=20 (ms each way);
#   BUILD=<build folder with the tarvik executable>
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
. "$hier/sshd.sh"
. "$hier/lauf.sh"
runden=${RUNDEN:-3}
verbindungen=${VERBINDUNGEN:-4}
verzoegerung=${VERZOEGERUNG:-20}
sftp=${SFTP:-0}
export SICHER=1
tarvik_bauen

arbeit_anlegen tarvik-aufeinmal
baum_anlegen "${ORDNER:-10}" "${DATEIEN:-30}"
root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
ziel="$root/up"

programm_einrichten
if [ "$sftp" = 1 ]; then
    sshd_bereitstellen 1
    printf '[%s]:%s %s\n' "$adresse" "$port" "$(cut -d' ' -f1,2 "$arbeit/host.pub")" >"$arbeit/known_hosts"
    lftp_ssh="ssh -a -x -i $schluessel -o IdentitiesOnly=yes -o UserKnownHostsFile=$arbeit/known_hosts \
-o StrictHostKeyChecking=yes -o BatchMode=yes"
    server_zeilen=("Server=$adresse" "Port=$port" "Protokoll=1" "Benutzer=$benutzer"
        "Schluesseldatei=$schluessel" "Hostschluessel-SHA256=$host_pin")
    wer="OpenSSH sshd"
    lftp_laufen() {
        lftp -u "$benutzer," -e "set sftp:connect-program \"$lftp_ssh\"; mirror -R --no-perms \
--parallel=$verbindungen $lokal $ziel/lftp; quit" "sftp://$adresse:$port" >/dev/null
    }
else
    vsftpd_hinter_relais "$root" "$verzoegerung"
    server_zeilen=("Server=127.0.0.2" "Port=$port" "Benutzer=$benutzer"
        "Kennwort=$(kennwort_kodiert "$passwort")")
    wer="vsftpd"
    lftp_laufen() {
        lftp -u "$benutzer,$passwort" -p "$port" -e "set ftp:ssl-allow no; mirror -R --no-perms \
--parallel=$verbindungen $lokal $ziel/lftp; quit" 127.0.0.2 >/dev/null
    }
fi

# einmal ALLESAUFEINMAL: one update run of the program; prints its time.
einmal() {
    ini_schreiben "${server_zeilen[@]}" "Verbindungen=$verbindungen" "AllesAufEinmal=$1"
    vorbereiten update "$ziel"
    rm -rf "$ziel/lftp"
    local t0 t1
    t0=$(jetzt)
    tarvik_laufen "$i"
    t1=$(jetzt)
    pruefen tarvik "$i" "$ziel/tarvik"
    echo "$t1 - $t0" | bc -l
}

printf '%s behind the relay (%d ms each way), %d files of 4 KiB in %d folders, %d connections, all in /dev/shm, median of %d\n' \
    "$wer" "$verzoegerung" "$anzahl" "${ORDNER:-10}" "$verbindungen" "$runden"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
fenster=() sicher=() aufeinmal=() lftp_zeiten=() verhaeltnis=() gegen_lftp=()
for i in $(seq "$runden"); do
    sicher+=("$(einmal 0)")
    aufeinmal+=("$(einmal 1)")
    f=$(grep -o '[0-9]* Dateien in [0-9]*,[0-9] s veröffentlicht' "$arbeit/tarvik.out" | tail -n 1)
    [ -n "$f" ] || { echo "run $i: no line of the switch" >&2; exit 1; }
    fenster+=("$(echo "$f" | sed 's/.* in \([0-9]*\),\([0-9]\) s.*/\1.\2/')")
    vorbereiten update "$ziel"
    t2=$(jetzt)
    lftp_laufen
    t3=$(jetzt)
    pruefen lftp "$i" "$ziel/lftp"
    lftp_zeiten+=("$(echo "$t3 - $t2" | bc -l)")
    verhaeltnis+=("$(echo "${aufeinmal[-1]} / ${sicher[-1]}" | bc -l)")
    gegen_lftp+=("$(echo "${sicher[-1]} / ${lftp_zeiten[-1]}" | bc -l)")
    printf '  run %d: safe %.2f s, at once %.2f s (switch %s s), lftp %.2f s\n' "$i" \
        "${sicher[-1]}" "${aufeinmal[-1]}" "${fenster[-1]}" "${lftp_zeiten[-1]}"
done
printf 'switch window: %.1f s (target <= 0.5)\n' "$(median "${fenster[@]}")"
printf 'at once / safe: %.2f (target <= 1.3); at once %.2f s, safe %.2f s\n' \
    "$(median "${verhaeltnis[@]}")" "$(median "${aufeinmal[@]}")" "$(median "${sicher[@]}")"
printf 'safe / lftp mirror -R --parallel=%d: %.2f (target <= 0.7); lftp %.2f s\n' \
    "$verbindungen" "$(median "${gegen_lftp[@]}")" "$(median "${lftp_zeiten[@]}")"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
