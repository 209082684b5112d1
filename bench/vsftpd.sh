# Sourced by the FTP benchmarks: their work folder, an anonymous vsftpd on 127.0.0.1 that writes
# into a folder, run as the launching user (no system account or chroot needed, so server paths
# are real paths), a certificate for it, and timing helpers. Everything lives in $arbeit.

# arbeit_anlegen NAME: makes the work folder $arbeit in /dev/shm (NAME-XXXXXX) and removes it
# on exit, after stopping the server in server_pid if one was started. BEHALTEN=1 keeps it.
arbeit_anlegen() {
    arbeit=$(mktemp -d "/dev/shm/$1-XXXXXX")
    server_pid=""
    trap aufraeumen EXIT
}
aufraeumen() {
    # A killed server makes `wait` fail; under `set -e` that must not skip the removal below.
    # weitere_pids: further background processes of a benchmark, such as the relay.
    for pid in $server_pid ${weitere_pids:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${BEHALTEN:-}" ]; then echo "kept: $arbeit" >&2; else rm -rf "$arbeit"; fi
}

# A TCP port on 127.0.0.1 that is free now.
freier_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# port_abwarten PORT: waits up to 5 s until something accepts connections on 127.0.0.1:PORT.
port_abwarten() {
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && break
        sleep 0.1
    done
}

# Seconds since the epoch with fractions; the median of the numbers given.
jetzt() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Makes zertifikat.pem and schluessel.pem for 127.0.0.1 and sets fingerabdruck (SHA-256).
tls_zertifikat() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -keyout "$arbeit/schluessel.pem" -out "$arbeit/zertifikat.pem" -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 2>/dev/null
    fingerabdruck=$(openssl x509 -in "$arbeit/zertifikat.pem" -noout -fingerprint -sha256 | cut -d= -f2)
}

# vsftpd_starten ROOT PORT TLS [LINE...]: starts the server in the background (server_pid) and
# sets benutzer and passwort. TLS=1: explicit TLS only, with require_ssl_reuse=YES and the
# certificate of tls_zertifikat. Further configuration lines may follow.
vsftpd_starten() {
    cat >"$arbeit/vsftpd.conf" <<KONF
listen=YES
listen_address=127.0.0.1
listen_port=$2
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
anonymous_enable=YES
local_enable=NO
no_anon_password=YES
anon_root=$1
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
allow_writeable_chroot=YES
pasv_enable=YES
xferlog_enable=NO
max_per_ip=0
max_clients=0
KONF
    if [ "$3" = 1 ]; then
        printf '%s\n' ssl_enable=YES allow_anon_ssl=YES force_anon_logins_ssl=YES \
            force_anon_data_ssl=YES require_ssl_reuse=YES ssl_ciphers=HIGH \
            "rsa_cert_file=$arbeit/zertifikat.pem" "rsa_private_key_file=$arbeit/schluessel.pem" \
            >>"$arbeit/vsftpd.conf"
    fi
    if [ $# -gt 3 ]; then printf '%s\n' "${@:4}" >>"$arbeit/vsftpd.conf"; fi
    /usr/sbin/vsftpd "$arbeit/vsftpd.conf" &
    server_pid=$!
    benutzer=anonymous
    passwort=bench@example.org
}
