# Sourced by the benchmarks: an anonymous vsftpd on 127.0.0.1 that writes into a folder, run as
# the launching user (no system account or chroot needed, so server paths are real paths), and
# a certificate for it. Everything lives in $arbeit.

# Makes zertifikat.pem and schluessel.pem for 127.0.0.1 and sets fingerabdruck (SHA-256).
tls_zertifikat() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -keyout "$arbeit/schluessel.pem" -out "$arbeit/zertifikat.pem" -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 2>/dev/null
    fingerabdruck=$(openssl x509 -in "$arbeit/zertifikat.pem" -noout -fingerprint -sha256 | cut -d= -f2)
}

# vsftpd_starten ROOT PORT TLS: starts the server in the background (server_pid) and sets
# benutzer and passwort. TLS=1: explicit TLS only, with require_ssl_reuse=YES and the
# certificate of tls_zertifikat.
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
    /usr/sbin/vsftpd "$arbeit/vsftpd.conf" &
    server_pid=$!
    benutzer=anonymous
    passwort=bench@example.org
}
