#!/usr/bin/env bash
# Builds the Debian package build/tarvik_<version>_amd64.deb (dependencies computed from the
# binary). Install it with: sudo apt-get install ./build/tarvik_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build
cpack -G DEB
ls -1 "$PWD"/tarvik_*_amd64.deb
