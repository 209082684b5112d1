#!/usr/bin/env bash
# Builds the libFuzzer harnesses of the parsers of untrusted input (clang with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a bounded time on a copy of its seed corpus.
#
#   tests/fuzz/fuzz.sh [SEKUNDEN] [HARNESS...]   build, then run each harness SEKUNDEN (60)
#   tests/fuzz/fuzz.sh 0                         build only
#
# Needs clang and libclang-rt-14-dev (Debian 12) and the Qt 6 development files. Not part of
# the test suite. Output lands in build-fuzz/: the harnesses, their grown corpora, a log per
# harness and, on a finding, the input that caused it (crash-*, timeout-*, slow-unit-*).
set -euo pipefail
cd "$(dirname "$0")/../.."
wurzel=$PWD
sekunden=${1:-60}
shift || true
alle=(ftpliste ftpmlsd listenleser ftpantwort inidatei kennwort dateimaske dateitext ftpmaschine
      sftpeintrag lokalername)
harnesse=("${@:-${alle[@]}}")
ziel=${FUZZ_BUILD:-$wurzel/build-fuzz}
mkdir -p "$ziel"

cxx=${CXX_FUZZ:-clang++}
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$wurzel/src" $(pkg-config --cflags Qt6Core))
libs=($(pkg-config --libs Qt6Core))

declare -A quellen=(
    [ftpliste]="src/net/ftp/ftpliste.cpp src/net/ftp/ftpmlsd.cpp src/net/ftplistenleser.cpp"
    [ftpmlsd]="src/net/ftp/ftpliste.cpp src/net/ftp/ftpmlsd.cpp src/net/ftplistenleser.cpp"
    [listenleser]="src/net/ftp/ftpliste.cpp src/net/ftp/ftpmlsd.cpp src/net/ftplistenleser.cpp"
    [ftpantwort]="src/net/ftpantwort.cpp"
    [inidatei]="src/config/inidatei.cpp src/config/textdatei.cpp"
    [kennwort]="src/config/kennwort.cpp src/config/textdatei.cpp"
    [dateimaske]="src/app/lokaledateiensuche.cpp"
    [dateitext]="src/dialogs/dateitext.cpp src/dialogs/zeilenzuordnung.cpp"
    [ftpmaschine]="src/net/ftp/*.cpp
                   src/net/ftplistenleser.cpp src/net/ftpantwort.cpp src/net/ftppruefung.cpp
                   src/net/ftptls.cpp src/net/ftpzeilenenden.cpp
                   src/net/fortsetzen.cpp src/platform/teildatei.cpp src/platform/drossel.cpp"
    # The entries are made by a static function of the SFTP engine, which links as a whole.
    [sftpeintrag]="src/net/sftp/sftpoperationen.cpp src/net/sftp/sftpanmeldung.cpp
                   src/net/sftp/sftpkanal.cpp src/net/sftp/sftpkanallesen.cpp
                   src/net/sftp/sftpuebertragung.cpp
                   src/net/sftp/sftpverbindung.cpp src/net/sftp/sftpwache.cpp
                   src/net/ftpzeilenenden.cpp src/platform/teildatei.cpp"
    [lokalername]="src/app/serveransicht.cpp src/ftpclient/dateiverwaltung.cpp
                   src/ftpclient/ordnertransfer.cpp"
)
# Libraries beyond Qt6Core (pkg-config names).
declare -A pakete=(
    [ftpmaschine]="Qt6Network"
    [sftpeintrag]="libssh"
)

for h in "${harnesse[@]}"; do
    echo "== bauen: $h"
    extra=()
    [ -z "${pakete[$h]:-}" ] || read -ra extra <<<"$(pkg-config --cflags --libs ${pakete[$h]})"
    # shellcheck disable=SC2086
    "$cxx" "${flags[@]}" "tests/fuzz/fuzz_$h.cpp" ${quellen[$h]} "${extra[@]}" "${libs[@]}" \
        -o "$ziel/fuzz_$h"
done
[ "$sekunden" -gt 0 ] || exit 0

status=0
for h in "${harnesse[@]}"; do
    korpus="$ziel/korpus_$h"
    mkdir -p "$korpus"
    cp -n "tests/fuzz/korpus/$h/"* "$korpus/" 2>/dev/null || true
    echo "== $h: $sekunden s"
    if (cd "$ziel" && ./"fuzz_$h" -max_total_time="$sekunden" -timeout=10 -rss_limit_mb=2048 \
            -max_len=65536 -print_final_stats=1 "$korpus" >"$ziel/fuzz_$h.log" 2>&1); then
        echo "   sauber: $(grep -E '^stat::number_of_executed_units' "$ziel/fuzz_$h.log" |
            awk '{print $2}') Eingaben"
    else
        echo "   FUND, siehe $ziel/fuzz_$h.log"
        status=1
    fi
done
exit $status
