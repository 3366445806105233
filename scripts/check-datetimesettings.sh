#!/usr/bin/env bash
# Checks that the Windows date-and-time settings backend compiles for Windows
# (syntax only, against the Qt Core headers) although Linux builds leave it out.
# Exit status non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
if ! command -v "$CXX" >/dev/null; then
    echo "check-datetimesettings: $CXX not found (package g++-mingw-w64-x86-64)" >&2
    exit 1
fi
QT_INC=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
"$CXX" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. -isystem "$QT_INC" -isystem "$QT_INC/QtCore" \
    platform/datetimesettings_win32.cpp
echo "check-datetimesettings: platform/datetimesettings_win32.cpp compiles for Windows"
