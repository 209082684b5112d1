#!/usr/bin/env bash
# One unattended run of the program over SFTP (a project with Protokoll=1, key login, the host
# key pinned) against `lftp -e "mirror -R"` over sftp:// of the same tree to the same OpenSSH
# server in the same run. Two cases:
#   update: the everyday run. The server folders and an older copy of every file are there; all
#           local files were rewritten since (same size, new content, newer time). Target <= 1.0.
#   erst:   the first upload into new folders. Printed for comparison.
# 2 000 files of 4 KiB in 20 folders (300 in 10 through the relay); server, local tree, configuration and upload-state store
# all live in /dev/shm. Prints the median of RUNDEN pairs per case as a time ratio
# (Tarvik / lftp); every run is checked: the server's tree must equal the local one.
#   FAELLE="update erst"; RUNDEN=3; ORDNER=20; DATEIEN=100 (per folder; 10 and 30 through the
#   relay); SICHER=1 sets the
#   project's SicherHochladen; KOPIE=0 ("Kopie in Temp"); BUILD=<build folder with tarvik>;
#   RELAIS=1: both through the delaying relay (40 ms round trip), PARALLEL=4 then (the project's
#   Verbindungen and lftp's --parallel; default 1 without the relay, 4 with it)
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
. "$hier/sshd.sh"
. "$hier/lauf.sh"
runden=${RUNDEN:-3}
faelle=${FAELLE:-update erst}
relais=${RELAIS:-0}
if [ "$relais" = 1 ]; then
    parallel=${PARALLEL:-4}
    ordner=${ORDNER:-10}
    dateien=${DATEIEN:-30}
else
    parallel=${PARALLEL:-1}
    ordner=${ORDNER:-20}
    dateien=${DATEIEN:-100}
fi
tarvik_bauen

arbeit_anlegen tarvik-sftp-senden
baum_anlegen "$ordner" "$dateien"
root="$arbeit/root"
mkdir -p "$root/up"
ziel="$root/up"
sshd_bereitstellen "$relais"
printf '[%s]:%s %s\n' "$adresse" "$port" "$(cut -d' ' -f1,2 "$arbeit/host.pub")" >"$arbeit/known_hosts"
lftp_ssh="ssh -a -x -i $schluessel -o IdentitiesOnly=yes -o UserKnownHostsFile=$arbeit/known_hosts \
-o StrictHostKeyChecking=yes -o BatchMode=yes"
lftp_parallel=()
[ "$parallel" -gt 1 ] && lftp_parallel=("--parallel=$parallel")

programm_einrichten
ini_schreiben "Server=$adresse" "Port=$port" "Protokoll=1" "Benutzer=$benutzer" \
    "Schluesseldatei=$schluessel" "Hostschluessel-SHA256=$host_pin" "Verbindungen=$parallel"

wie="127.0.0.1"
[ "$relais" = 1 ] && wie="the relay with 40 ms round trip"
printf 'OpenSSH sshd over %s, %d files of 4 KiB in %d folders, all in /dev/shm, median of %d\n' \
    "$wie" "$anzahl" "$ordner" "$runden"
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for fall in $faelle; do
    case "$fall" in update | erst) ;; *) echo "unknown case $fall" >&2; exit 2 ;; esac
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
        lftp -u "$benutzer," -e "set sftp:connect-program \"$lftp_ssh\"; mirror -R --no-perms \
${lftp_parallel[*]} $lokal $ziel/lftp; quit" "sftp://$adresse:$port" >/dev/null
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
    grenze=""
    [ "$fall" = update ] && grenze=" (target <= 1.0)"
    printf '%s: tarvik %.2f s, lftp mirror -R %s%.2f s, ratio (tarvik / lftp): %.2f%s\n' "$fall" \
        "$mt" "${lftp_parallel[*]:+${lftp_parallel[*]} }" "$ml" "$(echo "$mt / $ml" | bc -l)" "$grenze"
    printf '    median of the pair ratios: %.2f\n' "$(median "${paare[@]}")"
done
printf 'SicherHochladen=%s, Verbindungen=%d, load: %s\n' "${SICHER:-0}" "$parallel" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
