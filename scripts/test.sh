#!/usr/bin/env bash
# Builds everything and runs every check: the CTest suite (unit and
# integration), the Win32 serial backend compiled with mingw-w64 and a short
# fuzz run. Exit status is non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)"
for extra in scripts/check-*.sh; do
    [ -e "$extra" ] || continue
    echo "== $extra"
    bash "$extra" "$BUILD"
done
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" -LE soak
