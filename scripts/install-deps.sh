#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages needed to build, run and test the
# station. Uses sudo when not root. Skips apt when everything is present.
set -euo pipefail
# systemd: systemd-analyze for the package's unit checks (nothing is started).
PKGS=(cmake ninja-build g++ make pkg-config ccache python3
      qt6-base-dev qt6-5compat-dev qt6-charts-dev libqt6opengl6-dev
      qt6-l10n-tools qt6-tools-dev libsqlite3-dev sqlite3 libsodium-dev
      fonts-dejavu-core xvfb xauth imagemagick
      g++-mingw-w64-x86-64 clang libclang-rt-14-dev
      dpkg-dev lintian shellcheck file systemd
      mosquitto mosquitto-clients libmosquitto-dev openssl)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
