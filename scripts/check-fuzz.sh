#!/usr/bin/env bash
# Builds the libFuzzer target over reply framing and decoding with clang
# (ASan + UBSan) and runs it for a bounded time. Exit status non-zero when it
# does not build or finds a crash.
#   bash scripts/check-fuzz.sh [build-dir]     # about a minute
#   FUZZ_SECONDS=14400 bash scripts/check-fuzz.sh build   # four hours
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SECONDS_TO_RUN=${FUZZ_SECONDS:-60}
OUT="$BUILD/fuzz"
mkdir -p "$OUT/corpus" "$OUT/artifacts"
CXX=${FUZZ_CXX:-clang++}
QT_FLAGS=$(pkg-config --cflags --libs Qt6Core)
# shellcheck disable=SC2086
"$CXX" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I. \
    fuzz/fuzz_velk21reply.cpp protocol/velk21packet.cpp $QT_FLAGS \
    -o "$OUT/fuzz_velk21reply"
echo "check-fuzz: running $OUT/fuzz_velk21reply for ${SECONDS_TO_RUN}s"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
"$OUT/fuzz_velk21reply" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$OUT/artifacts/" \
    "$OUT/corpus" fuzz/corpus 2>"$OUT/fuzz.log" || {
    tail -n 60 "$OUT/fuzz.log" >&2
    echo "check-fuzz: FAILED (inputs in $OUT/artifacts/)" >&2
    exit 1
}
grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$OUT/fuzz.log" || true
echo "check-fuzz: no crash"
