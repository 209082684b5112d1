# Sourced after vsftpd.sh by the SFTP benchmarks: OpenSSH's sshd on 127.0.0.1, SFTP only, with
# its own configuration, Ed25519 host key and user key in $arbeit (so in /dev/shm), login as the
# launching user (root) by that key, and the delaying relay. Must run as root.

# sshd_starten PORT: starts sshd in the background (server_pid) and sets benutzer, schluessel
# (the user key file without passphrase), host_pin (SHA-256 over the host key blob, hex, as a
# project stores it) and host_sha256 (the same in Base64 without padding, for curl).
sshd_starten() {
    mkdir -p /run/sshd # sshd insists on its privilege separation folder
    rm -f "$arbeit/host" "$arbeit/host.pub" "$arbeit/benutzer" "$arbeit/benutzer.pub"
    ssh-keygen -q -t ed25519 -N "" -C tarvik-bench -f "$arbeit/host"
    ssh-keygen -q -t ed25519 -N "" -C tarvik-bench -f "$arbeit/benutzer"
    cp "$arbeit/benutzer.pub" "$arbeit/authorized_keys"
    cat >"$arbeit/sshd_config" <<KONF
ListenAddress 127.0.0.1:$1
HostKey $arbeit/host
PidFile none
UsePAM no
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
AuthorizedKeysFile $arbeit/authorized_keys
StrictModes no
Subsystem sftp internal-sftp
ForceCommand internal-sftp
LogLevel DEBUG1
KONF
    /usr/sbin/sshd -D -e -f "$arbeit/sshd_config" 2>"$arbeit/sshd.log" &
    server_pid=$!
    benutzer=$(id -un)
    schluessel="$arbeit/benutzer"
    read -r host_pin host_sha256 < <(/usr/bin/python3 -c '
import base64, hashlib, sys
d = hashlib.sha256(base64.b64decode(sys.argv[1].split()[1])).digest()
print(d.hex(), base64.b64encode(d).decode().rstrip("="))' "$(cat "$arbeit/host.pub")")
    unset SSH_AUTH_SOCK # the key file, not someone's agent
}

# The ciphers that the last connection negotiated, from sshd's log ("client->server" direction).
sshd_chiffre() {
    grep -o 'kex: client->server cipher: [^ ]*' "$arbeit/sshd.log" | tail -1 | cut -d' ' -f4
}

# relais_starten PORT...: the delaying relay (20 ms each way) from 127.0.0.2:PORT to
# 127.0.0.1:PORT for each port or range given; its pid is added to weitere_pids.
relais_starten() {
    /usr/bin/python3 "$hier/relais.py" "$@" >"$arbeit/relais.out" 2>"$arbeit/relais.err" &
    weitere_pids="${weitere_pids:-} $!"
    for _ in $(seq 100); do grep -q BEREIT "$arbeit/relais.out" 2>/dev/null && return; sleep 0.1; done
    echo "the relay does not start: $(cat "$arbeit/relais.err")" >&2
    exit 1
}

# sshd_bereitstellen RELAIS: sshd on a free port (port), waited for; with RELAIS=1 behind the
# delaying relay. Sets adresse to what clients connect to.
sshd_bereitstellen() {
    port=$(freier_port)
    sshd_starten "$port"
    port_abwarten "$port"
    adresse=127.0.0.1
    if [ "$1" = 1 ]; then
        relais_starten "$port"
        adresse=127.0.0.2
    fi
}
