#!/usr/bin/env bash
# Builds the station and the simulated controller, starts the simulator on a
# pseudo-terminal and runs the station with COM1 pointed at it.
#
# Usage: scripts/run.sh [--dosers N]
#   --dosers N   a line of N simulated dosers (1..8) on the one port, at the
#                addresses 1.0.0.0 .. N.0.0.0; the line is described to the
#                station in <LINE_STATION_HOME>/settings/line.ini, a [line]
#                section with "dosers=1.0.0.0, 2.0.0.0, ...", written only
#                when no such file exists yet (an existing one is kept as it
#                is). The environment variable LINE_DOSERS=N does the same;
#                the option wins. Without either: one simulated doser at
#                1.0.0.0 and no line.ini written, as always.
# Environment: BUILD_DIR (default build), LINE_STATION_HOME (default
# ~/.line-station), LINE_DOSERS (see --dosers).
set -euo pipefail
cd "$(dirname "$0")/.."

# Largest line the simulator plays.
MAX_DOSERS=8

usage() {
    sed -n '5,15s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

DOSERS=${LINE_DOSERS:-}
while [ $# -gt 0 ]; do
    case "$1" in
        --dosers)
            [ $# -ge 2 ] || usage
            DOSERS=$2
            shift 2
            ;;
        --dosers=*)
            DOSERS=${1#--dosers=}
            shift
            ;;
        -h|--help)
            sed -n '5,15s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        *)
            echo "run.sh: unknown argument '$1'" >&2
            usage
            ;;
    esac
done
if [ -n "$DOSERS" ]; then
    if ! [[ "$DOSERS" =~ ^[1-9][0-9]*$ ]] || [ "$DOSERS" -gt "$MAX_DOSERS" ]; then
        echo "run.sh: the number of dosers must be 1..$MAX_DOSERS, not '$DOSERS'" >&2
        exit 2
    fi
fi

bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target line-station b358-sim
export LINE_STATION_HOME=${LINE_STATION_HOME:-$HOME/.line-station}
mkdir -p "$LINE_STATION_HOME"
LINK="$LINE_STATION_HOME/com1"

SIM_ARGS=(--link "$LINK" --wire-time)
if [ -n "$DOSERS" ]; then
    addresses=()
    for i in $(seq 1 "$DOSERS"); do
        SIM_ARGS+=(--address "$i.0.0.0")
        addresses+=("$i.0.0.0")
    done
    LINE_INI="$LINE_STATION_HOME/settings/line.ini"
    if [ -e "$LINE_INI" ] || [ -L "$LINE_INI" ]; then
        echo "run.sh: keeping $LINE_INI as it is; the simulator plays ${addresses[*]}" >&2
    else
        mkdir -p "$LINE_STATION_HOME/settings"
        list=$(IFS=,; echo "${addresses[*]}")
        tmp=$(mktemp "$LINE_STATION_HOME/settings/.line.ini.XXXXXX")
        printf '[line]\ndosers=%s\n' "${list//,/, }" > "$tmp"
        mv "$tmp" "$LINE_INI"
    fi
fi

"$BUILD/b358-sim" "${SIM_ARGS[@]}" > "$LINE_STATION_HOME/sim.log" 2>&1 &
SIM=$!
cleanup() { kill "$SIM" 2>/dev/null; wait "$SIM" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 1 50); do [ -e "$LINK" ] && break; sleep 0.1; done
LINE_STATION_COM1="$LINK" "$BUILD/line-station"
