#!/usr/bin/env bash
# The Windows service-program table uses only Qt Core; Linux builds leave the
# file out, so compile it here with the host compiler to keep it building.
# Exit status non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${CXX:-g++}
FLAGS=$(pkg-config --cflags Qt6Core)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
"$CXX" -std=c++20 -fPIC -Wall -Wextra -Werror -I. $FLAGS -c platform/serviceprograms_win32.cpp -o "$OUT/serviceprograms_win32.o"
echo "check-serviceprograms-win32: platform/serviceprograms_win32.cpp compiles"
