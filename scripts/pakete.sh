#!/usr/bin/env bash
# Installs the Debian packages that Tarvik needs to build, run and test, when missing.
set -euo pipefail
pakete=(build-essential cmake ccache qt6-base-dev qt6-multimedia-dev libsqlite3-dev libxxhash-dev
        python3-pyftpdlib python3-openssl openssl vsftpd fonts-dejavu-core xvfb xauth dpkg-dev
        file desktop-file-utils qt6-translations-l10n)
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
# The tests start vsftpd themselves on a free port with a configuration of their own; the
# system service that the package install may have started is not wanted.
if [ -x /usr/sbin/vsftpd ]; then
    if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
        $sudo systemctl disable --now vsftpd >/dev/null 2>&1 || true
    else
        $sudo service vsftpd stop >/dev/null 2>&1 || true
    fi
fi
