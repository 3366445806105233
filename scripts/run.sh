#!/usr/bin/env bash
# Builds the station and the simulated controller, starts the simulator on a
# pseudo-terminal and runs the station with COM1 pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target line-station b358-sim
export LINE_STATION_HOME=${LINE_STATION_HOME:-$HOME/.line-station}
mkdir -p "$LINE_STATION_HOME"
LINK="$LINE_STATION_HOME/com1"
"$BUILD/b358-sim" --link "$LINK" --wire-time > "$LINE_STATION_HOME/sim.log" 2>&1 &
SIM=$!
cleanup() { kill "$SIM" 2>/dev/null; wait "$SIM" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 1 50); do [ -e "$LINK" ] && break; sleep 0.1; done
LINE_STATION_COM1="$LINK" "$BUILD/line-station"
