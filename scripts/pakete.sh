#!/usr/bin/env bash
# Installs the Debian packages that Tarvik needs to build, run and test, when missing.
set -euo pipefail
pakete=(build-essential cmake ccache qt6-base-dev qt6-multimedia-dev libsqlite3-dev
        python3-pyftpdlib fonts-dejavu-core xvfb xauth dpkg-dev file desktop-file-utils)
fehlend=()
for p in "${pakete[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fehlend+=("$p")
done
[ ${#fehlend[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${fehlend[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${fehlend[@]}"
