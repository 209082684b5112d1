#!/usr/bin/env bash
# One upload over SFTP through Tarvik's SFTP engine against `curl -T` over sftp:// (libssh2) to
# the same OpenSSH server in the same run; the server writes into /dev/shm, both log in by the
# same key and trust the host key by its SHA-256. Prints the median of RUNDEN pairs as a
# throughput ratio (Tarvik / curl; target >= 0.9). Then the same file downloaded by Tarvik and
# by OpenSSH's `sftp` (target >= 0.9 of its throughput).
#   GROESSE_MB=1024 (64 with RELAIS=1); RUNDEN=3; BUILD=<build folder> (default build-bench);
#   RELAIS=1: both go through the delaying relay (20 ms each way, 40 ms round trip);
#   RICHTUNG=hoch|her|beide (default beide): upload, download or both
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
. "$hier/sshd.sh"
relais=${RELAIS:-0}
runden=${RUNDEN:-3}
richtung=${RICHTUNG:-beide}
if [ "$relais" = 1 ]; then groesse_mb=${GROESSE_MB:-64}; else groesse_mb=${GROESSE_MB:-1024}; fi

if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$wurzel" -B "$build" -DTARVIK_BENCH=ON >/dev/null
else
    cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target sftp_upload_bench -j2 >/dev/null
bench="$build/bench/sftp_upload_bench"

arbeit_anlegen tarvik-sftp-bench
quelle="$arbeit/quelle.bin"
head -c $((groesse_mb * 1024 * 1024)) /dev/urandom >"$quelle"
root="$arbeit/root"
mkdir -p "$root/up"
sshd_bereitstellen "$relais"

printf '[%s]:%s %s\n' "$adresse" "$port" "$(cut -d' ' -f1,2 "$arbeit/host.pub")" >"$arbeit/known_hosts"
wie="127.0.0.1"
[ "$relais" = 1 ] && wie="the relay with 40 ms round trip"

hochladen() {
    tarvik_zeiten=()
    curl_zeiten=()
    paare=() # throughput ratio of each pair: steadier than the medians while others load the machine
    for i in $(seq "$runden"); do
        rm -f "$root/up/"*
        t0=$(jetzt)
        "$bench" "$adresse" "$port" "$benutzer" "$schluessel" "$host_pin" "$quelle" \
            "$root/up/tarvik.bin" >"$arbeit/bench.out"
        t1=$(jetzt)
        tarvik_chiffre=$(sshd_chiffre)
        cmp -s "$quelle" "$root/up/tarvik.bin" || { echo "upload $i: file differs" >&2; exit 1; }
        rm -f "$root/up/"*
        t2=$(jetzt)
        curl -s -S --user "$benutzer:" --key "$schluessel" --pubkey "$schluessel.pub" \
            --hostpubsha256 "$host_sha256" -T "$quelle" "sftp://$adresse:$port$root/up/curl.bin"
        t3=$(jetzt)
        curl_chiffre=$(sshd_chiffre)
        cmp -s "$quelle" "$root/up/curl.bin" || { echo "curl $i: file differs" >&2; exit 1; }
        tarvik_zeiten+=("$(echo "$t1 - $t0" | bc -l)")
        curl_zeiten+=("$(echo "$t3 - $t2" | bc -l)")
        paare+=("$(echo "${curl_zeiten[-1]} / ${tarvik_zeiten[-1]}" | bc -l)")
        printf 'run %d: tarvik %.2f s (%s), curl %.2f s\n' "$i" "${tarvik_zeiten[-1]}" \
            "$(cut -d, -f1 "$arbeit/bench.out" | xargs) transfer" "${curl_zeiten[-1]}"
    done
    mt=$(median "${tarvik_zeiten[@]}")
    mc=$(median "${curl_zeiten[@]}")
    printf 'OpenSSH sshd over %s, %d MiB into /dev/shm, median of %d; load: %s\n' "$wie" \
        "$groesse_mb" "$runden" "$(cut -d' ' -f1-3 /proc/loadavg)"
    printf 'ciphers: tarvik %s, curl %s\n' "$tarvik_chiffre" "$curl_chiffre"
    printf 'tarvik %.2f s (%.1f MiB/s), curl -T %.2f s (%.1f MiB/s)\n' "$mt" \
        "$(echo "$groesse_mb / $mt" | bc -l)" "$mc" "$(echo "$groesse_mb / $mc" | bc -l)"
    printf 'ratio (tarvik throughput / curl throughput): %.2f (target >= 0.9), median of the pair ratios: %.2f\n' \
        "$(echo "$mc / $mt" | bc -l)" "$(median "${paare[@]}")"
}

herunterladen() {
    cp "$quelle" "$root/her.bin"
    tarvik_zeiten=()
    sftp_zeiten=()
    paare=()
    for i in $(seq "$runden"); do
        rm -f "$arbeit/tarvik-her.bin" "$arbeit/sftp-her.bin"
        t0=$(jetzt)
        "$bench" "$adresse" "$port" "$benutzer" "$schluessel" "$host_pin" \
            "$arbeit/tarvik-her.bin" "$root/her.bin" --herunterladen >"$arbeit/bench.out"
        t1=$(jetzt)
        cmp -s "$quelle" "$arbeit/tarvik-her.bin" || { echo "download $i: file differs" >&2; exit 1; }
        t2=$(jetzt)
        sftp -q -a -i "$schluessel" -o IdentitiesOnly=yes -o BatchMode=yes \
            -o UserKnownHostsFile="$arbeit/known_hosts" -o StrictHostKeyChecking=yes -P "$port" \
            "$benutzer@$adresse:$root/her.bin" "$arbeit/sftp-her.bin" >/dev/null
        t3=$(jetzt)
        cmp -s "$quelle" "$arbeit/sftp-her.bin" || { echo "sftp $i: file differs" >&2; exit 1; }
        tarvik_zeiten+=("$(echo "$t1 - $t0" | bc -l)")
        sftp_zeiten+=("$(echo "$t3 - $t2" | bc -l)")
        paare+=("$(echo "${sftp_zeiten[-1]} / ${tarvik_zeiten[-1]}" | bc -l)")
        printf 'download run %d: tarvik %.2f s (%s transfer), sftp %.2f s\n' "$i" \
            "${tarvik_zeiten[-1]}" "$(cut -d, -f1 "$arbeit/bench.out" | xargs)" "${sftp_zeiten[-1]}"
    done
    mt=$(median "${tarvik_zeiten[@]}")
    ms=$(median "${sftp_zeiten[@]}")
    printf 'download of %d MiB over %s, median of %d; load: %s\n' "$groesse_mb" "$wie" "$runden" \
        "$(cut -d' ' -f1-3 /proc/loadavg)"
    printf 'tarvik %.2f s (%.1f MiB/s), sftp %.2f s (%.1f MiB/s)\n' "$mt" \
        "$(echo "$groesse_mb / $mt" | bc -l)" "$ms" "$(echo "$groesse_mb / $ms" | bc -l)"
    printf 'download ratio (tarvik throughput / sftp throughput): %.2f (target >= 0.9), median of the pair ratios: %.2f\n' \
        "$(echo "$ms / $mt" | bc -l)" "$(median "${paare[@]}")"
}

case "$richtung" in
hoch) hochladen ;;
her) herunterladen ;;
beide) hochladen; herunterladen ;;
*) echo "unknown RICHTUNG $richtung" >&2; exit 2 ;;
esac
