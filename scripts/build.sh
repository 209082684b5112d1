#!/usr/bin/env bash
# Configures and builds Tarvik in ./build (warnings are errors of taste: the build has none).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/pakete.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
