#!/usr/bin/env bash
# Installs the Debian packages that Tarvik needs to build, run and test, when missing.
set -euo pipefail
pakete=(build-essential cmake ccache qt6-base-dev qt6-multimedia-dev libsqlite3-dev libxxhash-dev
        python3-pyftpdlib python3-openssl openssl vsftpd fonts-dejavu-core xvfb xauth dpkg-dev
        file desktop-file-utils qt6-translations-l10n libssh-dev openssh-server lftp curl python3-asyncssh
        qtkeychain-qt6-dev gnome-keyring libsecret-tools dbus)
fehlend=()
for p in "${pakete[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fehlend+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#fehlend[@]} -gt 0 ]; then
    echo "Installing: ${fehlend[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${fehlend[@]}"
fi
# The tests start vsftpd and sshd themselves on a free port with a configuration of their own;
# the system services that the package install may have started are not wanted.
dienst_aus() {
    if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
        $sudo systemctl disable --now "$1" >/dev/null 2>&1 || true
    else
        $sudo service "$1" stop >/dev/null 2>&1 || true
    fi
}
[ -x /usr/sbin/vsftpd ] && dienst_aus vsftpd
[ -x /usr/sbin/sshd ] && dienst_aus ssh
true
