#!/usr/bin/env bash
# Builds Tarvik and starts it. Extra arguments go to the program (e.g. -nolimit).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/tarvik "$@"
