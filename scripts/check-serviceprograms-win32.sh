#!/usr/bin/env bash
# The Windows service-program table uses only Qt Core and the Win32 API;
# Linux builds leave it out, so compile it here with mingw-w64 (syntax only,
# against the Qt headers) to keep it building. Exit status non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
if ! command -v "$CXX" >/dev/null; then
    echo "check-serviceprograms-win32: $CXX not found (package g++-mingw-w64-x86-64)" >&2
    exit 1
fi
QT_INC=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
for f in platform/serviceprograms_win32.cpp platform/serviceprograms_windisk.cpp; do
    "$CXX" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. \
        -isystem "$QT_INC" -isystem "$QT_INC/QtCore" "$f"
    echo "check-serviceprograms-win32: $f compiles for Windows"
done
