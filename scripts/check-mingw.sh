#!/usr/bin/env bash
# Compiles the Win32 serial backend with mingw-w64 so that it keeps building
# although Linux builds leave it out. Exit status non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
if ! command -v "$CXX" >/dev/null; then
    echo "check-mingw: $CXX not found (package g++-mingw-w64-x86-64)" >&2
    exit 1
fi
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
"$CXX" -std=c++20 -Wall -Wextra -Werror -I. -c platform/serialport_win32.cpp -o "$OUT/serialport_win32.o"
echo "check-mingw: platform/serialport_win32.cpp compiles for Windows"
