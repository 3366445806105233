#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# bounded time. Exit status non-zero when one does not build or finds a crash.
#   velk21reply  reply framing and decoding of the bus packets
#   b358sim      the simulated controller's bus side and control commands
#   entries      number and hexadecimal entries, value coding
#   accessini    the site's password settings file
#   reportcsv    CSV reports written and read back
#
#   bash scripts/check-fuzz.sh [build-dir]           # 30 s per target
#   FUZZ_SECONDS=14400 bash scripts/check-fuzz.sh build          # 4 h each
#   FUZZ_TARGETS=entries FUZZ_SECONDS=3600 bash scripts/check-fuzz.sh build
# The corpus of a target grows in <build-dir>/fuzz/corpus/<target>, crashing
# inputs land in <build-dir>/fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SECONDS_TO_RUN=${FUZZ_SECONDS:-30}
TARGETS=${FUZZ_TARGETS:-velk21reply b358sim entries accessini reportcsv}
OUT="$BUILD/fuzz"
mkdir -p "$OUT"
CXX=${FUZZ_CXX:-clang++}
MOC=${FUZZ_MOC:-/usr/lib/qt6/libexec/moc}
QT_CORE=$(pkg-config --cflags --libs Qt6Core)
QT_COMPAT=$(pkg-config --cflags --libs Qt6Core5Compat)
SODIUM=$(pkg-config --cflags --libs libsodium)

# Sources and libraries of each target.
sources() {
    case "$1" in
    velk21reply) echo "protocol/velk21packet.cpp $QT_CORE" ;;
    b358sim)
        echo "sim/b358responder.cpp sim/b358model.cpp sim/b358parameters.cpp sim/simcontrol.cpp"
        echo "protocol/b358commandtable.cpp protocol/velk21packet.cpp $QT_CORE"
        ;;
    entries)
        "$MOC" -f protocol/command.h protocol/command.h -o "$OUT/moc_command.cpp"
        echo "protocol/command.cpp $OUT/moc_command.cpp station/dosertexts.cpp"
        echo "platform/recordslanguage.cpp platform/uilanguage.cpp platform/durablefile.cpp platform/sitefilewrites.cpp"
        echo "platform/homepaths.cpp protocol/b358commandtable.cpp"
        echo "ui/testtoolconvert.cpp protocol/velk21packet.cpp $QT_CORE"
        ;;
    accessini)
        echo "storage/accesspasswords.cpp platform/durablefile.cpp platform/sitefilewrites.cpp platform/homepaths.cpp"
        echo "$QT_CORE $SODIUM"
        ;;
    reportcsv) echo "ui/reportcsv.cpp storage/reportrowstore.cpp $QT_COMPAT" ;;
    *)
        echo "check-fuzz: unknown target $1" >&2
        return 1
        ;;
    esac
}

for target in $TARGETS; do
    srcs=$(sources "$target")
    mkdir -p "$OUT/corpus/$target" "$OUT/artifacts/$target"
    # shellcheck disable=SC2086
    "$CXX" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
        -fno-sanitize-recover=undefined -I. -I"$BUILD/generated" \
        "fuzz/fuzz_$target.cpp" $srcs -o "$OUT/fuzz_$target"
done

for target in $TARGETS; do
    log="$OUT/fuzz_$target.log"
    echo "check-fuzz: running fuzz_$target for ${SECONDS_TO_RUN}s"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$OUT/fuzz_$target" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$OUT/artifacts/$target/" \
        "$OUT/corpus/$target" "fuzz/corpus/$target" 2>"$log" || {
        tail -n 60 "$log" >&2
        echo "check-fuzz: fuzz_$target FAILED (inputs in $OUT/artifacts/$target/)" >&2
        exit 1
    }
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
done
echo "check-fuzz: no crash"
