#!/usr/bin/env bash
# Checks that the device base and the device parameter store, whose settings
# folder differs on Windows ("D:/settings/" when it can be made), compile for
# Windows (syntax only, against the Qt and SQLite headers). Exit status
# non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
if ! command -v "$CXX" >/dev/null; then
    echo "check-devices-win: $CXX not found (package g++-mingw-w64-x86-64)" >&2
    exit 1
fi
QT_INC=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
# Only sqlite3.h from the system headers: the rest of /usr/include is Linux's.
SQLITE_INC=$(mktemp -d)
trap 'rm -rf "$SQLITE_INC"' EXIT
ln -s /usr/include/sqlite3.h "$SQLITE_INC/sqlite3.h"
"$CXX" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. -isystem "$SQLITE_INC" \
    -isystem "$QT_INC" -isystem "$QT_INC/QtCore" -isystem "$QT_INC/QtGui" \
    -isystem "$QT_INC/QtWidgets" devices/device.cpp storage/deviceparameterstore.cpp
echo "check-devices-win: devices/device.cpp and storage/deviceparameterstore.cpp compile for Windows"
