#!/usr/bin/env bash
# "test && pass || fail" is safe here: pass only prints.
# shellcheck disable=SC2015
# Builds the Debian package (cpack -G DEB) in the build folder and checks it:
# control fields and computed dependencies, the contents (programs, units,
# helper scripts, environment file, udev rules, documents), the maintainer
# and helper scripts (shellcheck), the units (systemd-analyze verify, their
# fields, and the offline security analysis: every service at most
# MAX_EXPOSURE), the kiosk's restart pause and display wait and the USB
# helper's checks (both run with stand-ins for the system tools), lintian
# without errors; then runs the installed layout from a tree extracted with
# dpkg-deb -x: --version, --help, a refused option, and the station started
# offscreen against b358-sim, which must see it poll.
# Usage: check-package.sh <builddir>. Exit status non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:?usage: check-package.sh <builddir>}" && pwd)

# Seconds the station gets to open the port and answer polls; replies the
# simulator must have sent in that time.
POLL_WAIT_SECONDS=30
MIN_REPLIES=10
# Seconds a program gets to end after SIGTERM before it is killed.
STOP_WAIT_SECONDS=5
# Highest "Overall exposure level" that systemd-analyze security may give any
# service of the package (0 best, 10 worst).
MAX_EXPOSURE=3.0

failures=0
fail() { echo "check-package: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "check-package: ok: $*"; }

WORK=$(mktemp -d)
SIM_PID=""
STATION_PID=""
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 1 $((STOP_WAIT_SECONDS * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    stop "$STATION_PID"
    stop "$SIM_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT

for tool in cpack dpkg-deb dpkg-shlibdeps lintian shellcheck systemd-analyze; do
    command -v "$tool" >/dev/null || { echo "check-package: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# --- Build the package -------------------------------------------------------
cmake --build "$BUILD" --target line-station b358-sim
rm -f "$BUILD"/line-station_*.deb
(cd "$BUILD" && cpack -G DEB) > "$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$BUILD"/line-station_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || { cat "$WORK/cpack.log" >&2; echo "check-package: expected one package, got ${#debs[@]}" >&2; exit 1; }
DEB=${debs[0]}
echo "check-package: package $DEB"

# --- Control fields ------------------------------------------------------------
field() { dpkg-deb -f "$DEB" "$1"; }
PROJECT_VERSION=$(sed -n 's/^#define LINE_STATION_VERSION "\(.*\)"$/\1/p' "$BUILD/generated/buildinfo.h")
VERSION=$(field Version)
[ "$(field Package)" = line-station ] && pass "Package: line-station" || fail "Package is '$(field Package)'"
case "$VERSION" in
    "$PROJECT_VERSION"-*) pass "Version: $VERSION (project $PROJECT_VERSION)" ;;
    *) fail "Version '$VERSION' is not the project's $PROJECT_VERSION with a revision" ;;
esac
DEPENDS=$(field Depends)
echo "check-package: Depends: $DEPENDS"
for dep in libc6 libqt6widgets6 libqt6core6 libqt6charts6 libsqlite3-0 adduser fonts-dejavu-core systemd; do
    grep -Eq "(^|, )$dep( |,|$)" <<<"$DEPENDS" && pass "depends on $dep" || fail "Depends lacks $dep"
done

# --- Contents ------------------------------------------------------------------
dpkg-deb -c "$DEB" > "$WORK/contents"
echo "check-package: contents:"
awk '{ print "    " $1 " " $2 " " $6 }' "$WORK/contents"
has() { awk '{ print $6 }' "$WORK/contents" | grep -qx "$1"; }
mode_of() { awk -v p="$1" '$6 == p { print $1 }' "$WORK/contents"; }
for path in ./usr/bin/line-station ./usr/bin/b358-sim ./usr/libexec/line-station/line-station-kiosk-wait \
    ./usr/libexec/line-station/line-station-media; do
    has "$path" && [ "$(mode_of "$path")" = -rwxr-xr-x ] && pass "$path (executable)" || fail "$path missing or not 0755"
done
for path in ./lib/systemd/system/line-station.service ./lib/systemd/system/line-station-media@.service \
    ./lib/systemd/system/line-station-eject.socket ./lib/systemd/system/line-station-eject@.service \
    ./lib/udev/rules.d/71-line-station-media.rules ./etc/default/line-station \
    ./usr/share/doc/line-station/examples/70-line-station.rules \
    ./usr/share/doc/line-station/examples/line.ini \
    ./usr/share/doc/line-station/copyright ./usr/share/doc/line-station/changelog.Debian.gz \
    ./usr/share/doc/line-station/README.md; do
    has "$path" && [ "$(mode_of "$path")" = -rw-r--r-- ] && pass "$path" || fail "$path missing or not 0644"
done
if awk '{ print $2 }' "$WORK/contents" | grep -qv '^root/root$'; then fail "files not owned by root/root"; fi

# --- Control files and maintainer scripts --------------------------------------
CONTROL="$WORK/control"
dpkg-deb -e "$DEB" "$CONTROL"
grep -qx /etc/default/line-station "$CONTROL/conffiles" && pass "conffiles: /etc/default/line-station" \
    || fail "/etc/default/line-station is not a conffile"
for script in postinst prerm postrm; do
    [ -x "$CONTROL/$script" ] || { fail "$script missing or not executable"; continue; }
    if shellcheck -s sh "$CONTROL/$script"; then pass "shellcheck $script"; else fail "shellcheck $script"; fi
done
grep -q 'adduser --system' "$CONTROL/postinst" && grep -q 'dialout' "$CONTROL/postinst" \
    && pass "postinst makes the system user, member of dialout" || fail "postinst does not make the user"
if grep -En '^[^#]*(^|[;&|[:space:]])rm[[:space:]]' "$CONTROL/postinst" "$CONTROL/prerm" "$CONTROL/postrm" \
    | grep -v 'echo'; then
    fail "a maintainer script deletes files"
else
    pass "no maintainer script deletes files"
fi
# postrm with the system tools replaced by stand-ins that only log their
# arguments: remove and purge succeed, and purge says what it leaves.
STUBS="$WORK/stubs"
mkdir -p "$STUBS"
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$WORK" > "$STUBS/$tool"
    chmod +x "$STUBS/$tool"
done
for action in remove purge; do
    if PATH="$STUBS:$PATH" sh "$CONTROL/postrm" "$action" > "$WORK/postrm.$action" 2>&1; then
        pass "postrm $action exits 0"
    else
        fail "postrm $action: $(cat "$WORK/postrm.$action")"
    fi
done
grep -q '/var/lib/line-station' "$WORK/postrm.purge" && [ ! -s "$WORK/postrm.remove" ] \
    && pass "postrm purge says what it leaves: $(head -n 1 "$WORK/postrm.purge")" \
    || fail "postrm purge does not say what it leaves"

# --- Extracted tree -------------------------------------------------------------
ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
UNIT="$ROOT/lib/systemd/system/line-station.service"

UNITDIR="$ROOT/lib/systemd/system"
LIBEXEC="$ROOT/usr/libexec/line-station"

# The kiosk unit: the fields that make it a kiosk service that always comes
# back (no start limit, a pause and a wait for the display before each
# start), then systemd's own check with the programs pointed at the
# extracted tree.
for line in 'ExecStart=/usr/bin/line-station' 'User=line-station' 'Restart=always' \
    'StartLimitIntervalSec=0' 'ExecStartPre=/usr/libexec/line-station/line-station-kiosk-wait' \
    'RuntimeDirectoryPreserve=restart' 'StandardOutput=journal' 'StandardError=journal' \
    'EnvironmentFile=-/etc/default/line-station' 'Environment=QT_QPA_PLATFORM=linuxfb' \
    'WorkingDirectory=/var/lib/line-station' 'WantedBy=multi-user.target' \
    'ProtectSystem=strict' 'ReadWritePaths=/var/lib/line-station' 'DevicePolicy=closed' \
    'CapabilityBoundingSet=' 'NoNewPrivileges=yes' 'IPAddressDeny=any' 'IPAddressAllow=localhost'; do
    grep -qx "$line" "$UNIT" && pass "unit: $line" || fail "unit lacks '$line'"
done
grep -q '^StartLimitBurst=' "$UNIT" && fail "unit has a start limit"
mkdir -p "$WORK/unit"
for unit in line-station.service line-station-media@.service line-station-eject.socket line-station-eject@.service; do
    sed -E "s#^(ExecStart|ExecStartPre|ExecStop)=/usr/#\\1=$ROOT/usr/#" "$UNITDIR/$unit" > "$WORK/unit/$unit"
done
if out=$(cd "$WORK/unit" && systemd-analyze verify ./line-station.service ./line-station-eject.socket 2>&1) \
    && [ -z "$out" ]; then
    pass "systemd-analyze verify line-station.service line-station-eject.socket"
else
    fail "systemd-analyze verify: $out"
fi

# Every service of the package in systemd's offline security analysis.
for unit in "$UNITDIR"/*.service; do
    name=$(basename "$unit")
    analysis=$(cd "$UNITDIR" && systemd-analyze security --offline=yes "./$name" 2>&1) || true
    level=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$analysis")
    if [ -z "$level" ]; then
        fail "systemd-analyze security $name: $analysis"
    elif awk -v l="$level" -v m="$MAX_EXPOSURE" 'BEGIN { exit !(l <= m) }'; then
        pass "systemd-analyze security --offline=yes $name: exposure $level (at most $MAX_EXPOSURE)"
    else
        echo "$analysis" >&2
        fail "systemd-analyze security $name: exposure $level, more than $MAX_EXPOSURE"
    fi
done

for script in line-station-kiosk-wait line-station-media; do
    if shellcheck -s sh "$LIBEXEC/$script"; then pass "shellcheck $script"; else fail "shellcheck $script"; fi
done

# The kiosk's pause: date and sleep are stand-ins on a clock of the check's
# own (sleep moves it on), so the pauses are read, not waited for.
KIOSK="$WORK/kiosk"
mkdir -p "$KIOSK/bin" "$KIOSK/run"
echo 1000 > "$KIOSK/clock"
printf '#!/bin/sh\ncat "%s/clock"\n' "$KIOSK" > "$KIOSK/bin/date"
printf '#!/bin/sh\necho "$1" >> "%s/sleeps"\necho $(( $(cat "%s/clock") + $1 )) > "%s/clock"\n' \
    "$KIOSK" "$KIOSK" "$KIOSK" > "$KIOSK/bin/sleep"
chmod +x "$KIOSK/bin/date" "$KIOSK/bin/sleep"
touch "$KIOSK/fb0"
kiosk_wait() { # <seconds since the last start> [devices]; the pauses it took
    echo $(( $(cat "$KIOSK/clock") + $1 )) > "$KIOSK/clock"
    : > "$KIOSK/sleeps"
    PATH="$KIOSK/bin:$PATH" RUNTIME_DIRECTORY="$KIOSK/run" LINE_STATION_DISPLAY_WAIT=3 \
        LINE_STATION_DISPLAY_DEVICES="${2:-$KIOSK/missing $KIOSK/fb0}" \
        sh "$LIBEXEC/line-station-kiosk-wait" > /dev/null 2>&1 || return $?
    tr '\n' ' ' < "$KIOSK/sleeps"
}
pauses=""
for _ in 1 2 3 4 5 6 7 8; do pauses="$pauses[$(kiosk_wait 5)]"; done
pauses="$pauses[$(kiosk_wait 500)][$(kiosk_wait 5)]"
expected="[][3 ][6 ][12 ][24 ][48 ][60 ][60 ][][3 ]"
[ "$pauses" = "$expected" ] && pass "kiosk restarts pause $pauses" \
    || fail "kiosk restart pauses $pauses, expected $expected"
rc=0; out=$(kiosk_wait 500 "$KIOSK/missing") || rc=$?
[ "$rc" -eq 1 ] && [ "$(tr '\n' ' ' < "$KIOSK/sleeps")" = "1 1 1 " ] \
    && pass "kiosk without a display device: waits 3 s, then the start fails" \
    || fail "kiosk without a display device: exit $rc, sleeps '$(cat "$KIOSK/sleeps")'"

# The USB helper with stand-ins for systemd-mount, systemd-umount, sync and
# id: it mounts only a plain kernel name, and ejects only a stick mounted
# under /media/line-station, answering one line.
MEDIA="$WORK/media"
mkdir -p "$MEDIA/bin"
for tool in systemd-mount systemd-umount sync; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n[ -z "${FAIL_%s:-}" ] || { echo "$FAIL_%s" >&2; exit 1; }\n' \
        "$tool" "$MEDIA" "$(tr -- '-' '_' <<<"$tool")" "$(tr -- '-' '_' <<<"$tool")" > "$MEDIA/bin/$tool"
done
printf '#!/bin/sh\ncase "$1" in -u) echo 990 ;; -g) echo 991 ;; esac\n' > "$MEDIA/bin/id"
chmod +x "$MEDIA/bin/"*
printf '36 25 8:17 / /media/line-station/sdb1 rw,nosuid,nodev,noexec - vfat /dev/sdb1 rw\n' > "$MEDIA/mountinfo"
media() { # <stdin> <arguments...>: the answer, then the tool calls
    local input=$1; shift
    : > "$MEDIA/calls"
    local answer
    answer=$(printf '%s\n' "$input" | PATH="$MEDIA/bin:$PATH" LINE_STATION_MOUNTINFO="$MEDIA/mountinfo" \
        sh "$LIBEXEC/line-station-media" "$@" 2>/dev/null) || answer="$answer(exit $?)"
    echo "$answer|$(tr '\n' ';' < "$MEDIA/calls")"
}
while IFS='|' read -r input want_answer want_calls; do
    got=$(media "$input" eject)
    [ "$got" = "$want_answer|$want_calls" ] && pass "eject '$input': $want_answer" \
        || fail "eject '$input': got '$got', expected '$want_answer|$want_calls'"
done <<'ROWS'
/media/line-station/sdb1|ok|sync -f /media/line-station/sdb1;systemd-umount /media/line-station/sdb1;
/media/line-station/sdc1|error: not mounted: /media/line-station/sdc1|
/media/line-station/../../etc|error: not a stick of the station: /media/line-station/../../etc|
/media/line-station/sdb1/x|error: not a stick of the station: /media/line-station/sdb1/x|
/etc|error: not a stick of the station: /etc|
|error: not a stick of the station: |
ROWS
got=$(FAIL_systemd_umount="target is busy" media /media/line-station/sdb1 eject)
[ "$got" = "error: target is busy|sync -f /media/line-station/sdb1;systemd-umount /media/line-station/sdb1;" ] \
    && pass "eject of a busy stick answers the reason" || fail "eject of a busy stick: '$got'"
got=$(media "" mount sdb1)
want="|systemd-mount --no-block --collect --automount=no --options=uid=990,gid=991,fmask=0077,dmask=0077,nosuid,nodev,noexec,flush /dev/sdb1 /media/line-station/sdb1;"
[ "$got" = "$want" ] && pass "mount sdb1: for the service user at /media/line-station/sdb1" \
    || fail "mount sdb1: '$got'"
got=$(media "" mount ../sda)
[ "$got" = "(exit 2)|" ] && pass "mount refuses the name ../sda" || fail "mount ../sda: '$got'"

# The sticks' udev rule: FAT and exFAT on USB only, handed to the mount unit.
RULE="$ROOT/lib/udev/rules.d/71-line-station-media.rules"
grep -Eq '^ACTION=="add", SUBSYSTEM=="block", ENV\{ID_BUS\}=="usb", .*ENV\{ID_FS_TYPE\}=="vfat\|exfat", TAG\+="systemd", ENV\{SYSTEMD_WANTS\}\+="line-station-media@%k.service"$' "$RULE" \
    && pass "udev rule hands USB FAT/exFAT sticks to line-station-media@%k.service" || fail "udev rule: $(grep -v '^#' "$RULE")"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
    if udevadm verify "$RULE"; then pass "udevadm verify"; else fail "udevadm verify $RULE"; fi
else
    echo "check-package: udevadm verify not here (systemd 254 and later): the rule is checked by its fields"
fi

grep -qx 'LINE_STATION_COM1=/dev/line-station-com1' "$ROOT/etc/default/line-station" \
    && pass "default file points COM1 at /dev/line-station-com1" || fail "default file lacks LINE_STATION_COM1"
grep -Eq '^SUBSYSTEM=="tty",.*SYMLINK\+="line-station-com1"' "$ROOT/usr/share/doc/line-station/examples/70-line-station.rules" \
    && pass "udev example names the adapter line-station-com1" || fail "udev example has no line-station-com1 rule"
LINE_INI="$ROOT/usr/share/doc/line-station/examples/line.ini"
grep -q '^;dosers=' "$LINE_INI" && ! grep -Ev '^[[:space:]]*(;|$)' "$LINE_INI" \
    && pass "line.ini example shows dosers= and is commented throughout" || fail "line.ini example: $(grep -Ev '^[[:space:]]*(;|$)' "$LINE_INI")"

STATION="$ROOT/usr/bin/line-station"
SIM="$ROOT/usr/bin/b358-sim"
out=$("$STATION" --version) && [ "$out" = "line-station $PROJECT_VERSION" ] \
    && pass "line-station --version: $out" || fail "line-station --version: '$out'"
out=$("$SIM" --version) && [ "$out" = "b358-sim $PROJECT_VERSION" ] \
    && pass "b358-sim --version: $out" || fail "b358-sim --version: '$out'"
if "$STATION" --help > "$WORK/help" && grep -q LINE_STATION_HOME "$WORK/help" \
    && grep -q /var/lib/line-station "$WORK/help"; then
    pass "line-station --help"
else
    fail "line-station --help"
fi
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LINE_STATION_HOME="$WORK/refused" \
    "$STATION" --no-such-option > "$WORK/refused.out" 2> "$WORK/refused.err" || rc=$?
if [ "$rc" -eq 2 ] && grep -q "unknown option '--no-such-option'" "$WORK/refused.err" \
    && [ ! -s "$WORK/refused.out" ] && [ ! -e "$WORK/refused" ]; then
    pass "unknown option: exit 2, message, nothing started"
else
    fail "unknown option: exit $rc, stderr '$(cat "$WORK/refused.err")'"
fi

# The station from the extracted tree polls the simulator: the simulator's
# trace shows the replies it sent ("->" lines), which it only sends to
# requests it received.
HOME_DIR="$WORK/home"
LINK="$WORK/com1"
mkdir -p "$HOME_DIR" "$WORK/xdg"
chmod 0700 "$WORK/xdg"
"$SIM" --link "$LINK" --no-stdin --verbose > "$WORK/sim.out" 2> "$WORK/sim.trace" &
SIM_PID=$!
for _ in $(seq 1 50); do [ -e "$LINK" ] && break; sleep 0.1; done
[ -e "$LINK" ] || { cat "$WORK/sim.out" "$WORK/sim.trace" >&2; fail "simulator made no link"; exit 1; }
env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK/xdg" LINE_STATION_HOME="$HOME_DIR" \
    LINE_STATION_COM1="$LINK" "$STATION" > "$WORK/station.log" 2>&1 &
STATION_PID=$!
replies=0
for _ in $(seq 1 $((POLL_WAIT_SECONDS * 10))); do
    replies=$(grep -c ' -> ' "$WORK/sim.trace" || true)
    [ "$replies" -ge "$MIN_REPLIES" ] && break
    kill -0 "$STATION_PID" 2>/dev/null || break
    sleep 0.1
done
requests=$(grep -c ' <- ' "$WORK/sim.trace" || true)
if [ "$replies" -ge "$MIN_REPLIES" ] && kill -0 "$STATION_PID" 2>/dev/null; then
    pass "installed station polls b358-sim: $requests reads, $replies replies in the simulator's trace"
else
    fail "station did not poll: $requests reads, $replies replies; station output:"
    cat "$WORK/station.log" >&2
fi
for db in data.sqlite log.sqlite user.sqlite; do
    [ -f "$HOME_DIR/data/$db" ] && pass "home from LINE_STATION_HOME has data/$db" || fail "no $HOME_DIR/data/$db"
done
stop "$STATION_PID"; STATION_PID=""
stop "$SIM_PID"; SIM_PID=""

# --- lintian ----------------------------------------------------------------------
lintian --fail-on error --tag-display-limit 0 "$DEB" > "$WORK/lintian" 2>&1 || lintian_rc=$?
cat "$WORK/lintian"
echo "check-package: lintian: $(grep -c '^E:' "$WORK/lintian" || true) errors, $(grep -c '^W:' "$WORK/lintian" || true) warnings, $(grep -c '^I:' "$WORK/lintian" || true) info"
if [ "${lintian_rc:-0}" -ne 0 ] || grep -q '^E:' "$WORK/lintian"; then fail "lintian reports errors"; else pass "lintian: no errors"; fi

if [ "$failures" -ne 0 ]; then
    echo "check-package: $failures check(s) failed" >&2
    exit 1
fi
echo "check-package: all checks passed for $(basename "$DEB")"
