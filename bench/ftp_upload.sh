#!/usr/bin/env bash
# One 1 GiB binary upload over loopback through Tarvik's FTP session against `curl -T` to the
# same server in the same run; the server writes into /dev/shm. Prints the median of RUNDEN
# pairs as a throughput ratio (Tarvik / curl; target >= 1.0, over TLS >= 0.8).
#   SERVER=vsftpd (default) or pyftpdlib; RUNDEN=3; GROESSE_MB=1024; BUILD=<build folder>;
#   TLS=1: explicit FTP over TLS against vsftpd with require_ssl_reuse=YES, curl --ssl-reqd -k
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
wurzel=$(dirname "$hier")
build=${BUILD:-$wurzel/build-bench}
. "$hier/vsftpd.sh"
server=${SERVER:-vsftpd}
tls=${TLS:-0}
runden=${RUNDEN:-3}
groesse_mb=${GROESSE_MB:-1024}

# A build folder that exists keeps its build type (a RelWithDebInfo one serves for profiling).
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$wurzel" -B "$build" -DTARVIK_BENCH=ON >/dev/null
else
    cmake -S "$wurzel" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target ftp_upload_bench -j2 >/dev/null
bench="$build/bench/ftp_upload_bench"

arbeit_anlegen tarvik-bench

quelle="$arbeit/quelle.bin"
head -c $((groesse_mb * 1024 * 1024)) /dev/urandom >"$quelle"
root="$arbeit/root"
mkdir -p "$root/up"
chmod 777 "$root/up"
port=$(freier_port)

tls_argumente=()
curl_tls=()
if [ "$tls" = 1 ]; then
    [ "$server" = vsftpd ] || { echo "TLS=1 needs SERVER=vsftpd" >&2; exit 2; }
    tls_zertifikat
    tls_argumente=(1 "$fingerabdruck")
    curl_tls=(--ssl-reqd -k)
fi

case "$server" in
vsftpd)
    vsftpd_starten "$root" "$port" "$tls"
    ;;
pyftpdlib)
    /usr/bin/python3 "$wurzel/tests/support/ftptestserver.py" "$root" bench:bench gast:gast \
        >"$arbeit/py.out" 2>"$arbeit/py.err" &
    server_pid=$!
    for _ in $(seq 50); do grep -q PORT "$arbeit/py.out" 2>/dev/null && break; sleep 0.1; done
    port=$(sed -n 's/^PORT //p' "$arbeit/py.out")
    benutzer=bench
    passwort=bench
    ;;
*)
    echo "unknown SERVER=$server" >&2
    exit 2
    ;;
esac
port_abwarten "$port"

tarvik_zeiten=()
curl_zeiten=()
for i in $(seq "$runden"); do
    rm -f "$root/up/"*
    t0=$(jetzt)
    "$bench" 127.0.0.1 "$port" "$benutzer" "$passwort" "$quelle" up/tarvik.bin "${tls_argumente[@]}" >"$arbeit/bench.out"
    t1=$(jetzt)
    cmp -s "$quelle" "$root/up/tarvik.bin" || { echo "upload $i: file differs" >&2; exit 1; }
    rm -f "$root/up/"*
    t2=$(jetzt)
    curl -s -S "${curl_tls[@]}" --user "$benutzer:$passwort" -T "$quelle" "ftp://127.0.0.1:$port/up/curl.bin"
    t3=$(jetzt)
    cmp -s "$quelle" "$root/up/curl.bin" || { echo "curl $i: file differs" >&2; exit 1; }
    tarvik_zeiten+=("$(echo "$t1 - $t0" | bc -l)")
    curl_zeiten+=("$(echo "$t3 - $t2" | bc -l)")
    printf 'run %d: tarvik %.2f s (%s), curl %.2f s\n' "$i" "${tarvik_zeiten[-1]}" \
        "$(cut -d, -f2 "$arbeit/bench.out" | xargs)" "${curl_zeiten[-1]}"
done

mt=$(median "${tarvik_zeiten[@]}")
mc=$(median "${curl_zeiten[@]}")
printf 'server: %s on 127.0.0.1, %d MiB into /dev/shm, median of %d; load: %s\n' "$server" \
    "$groesse_mb" "$runden" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'tarvik %.2f s (%.0f MiB/s), curl -T %.2f s (%.0f MiB/s)\n' "$mt" \
    "$(echo "$groesse_mb / $mt" | bc -l)" "$mc" "$(echo "$groesse_mb / $mc" | bc -l)"
grenze=1.0
[ "$tls" = 1 ] && grenze=0.8
printf 'ratio (tarvik throughput / curl throughput): %.2f (target >= %s)\n' "$(echo "$mc / $mt" | bc -l)" "$grenze"
