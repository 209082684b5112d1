#!/usr/bin/env bash
# Builds Tarvik and runs every test (offscreen; FTP tests start their own server on 127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
