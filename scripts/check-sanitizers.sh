#!/usr/bin/env bash
# Builds the unit and integration tests a second time with AddressSanitizer
# (LeakSanitizer included) and UndefinedBehaviorSanitizer in <builddir>-asan
# and runs them. Any memory error, leak or undefined behaviour fails the
# test that shows it, and then this script.
#   bash scripts/check-sanitizers.sh [build-dir]
#   SANITIZER_LABELS=unit bash scripts/check-sanitizers.sh build   # unit tests only
# Qt itself is not instrumented; the few reports that come from inside Qt are
# listed, each with its reason, in scripts/sanitizers/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ASAN_BUILD="$BUILD-asan"
LABELS=${SANITIZER_LABELS:-unit|integration}
JOBS=${SANITIZER_JOBS:-$(nproc)}
SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"

# -O1 -g1: the sanitizers' usual optimisation level, line tables for the
# reports; compiles faster than RelWithDebInfo.
cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

# Only what the selected tests need: their executables and the simulator
# that the integration tests start.
mapfile -t targets < <(cd "$ASAN_BUILD" && ctest -N -L "$LABELS" |
    sed -n 's/^ *Test *#[0-9]*: *\([A-Za-z0-9_]*\)$/\1/p')
if [ ${#targets[@]} -eq 0 ]; then
    echo "check-sanitizers: no tests labelled '$LABELS'" >&2
    exit 1
fi
# A test named after no target runs a program of the build (the power-cut
# runs use line-powercut): build that program instead.
declare -A known=()
while read -r name; do
    known[$name]=1
done < <(cd "$ASAN_BUILD" && ninja -t targets all | sed -n 's/^\([A-Za-z0-9_-]*\): .*/\1/p')
build=()
for t in "${targets[@]}"; do
    if [ -n "${known[$t]:-}" ]; then build+=("$t"); fi
done
if [ -n "${known[line-powercut]:-}" ]; then build+=("line-powercut"); fi
echo "check-sanitizers: building ${#build[@]} targets for ${#targets[@]} tests in $ASAN_BUILD"
cmake --build "$ASAN_BUILD" -j"$JOBS" --target b358-sim "${build[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$ASAN_BUILD"
ctest --output-on-failure -j"$JOBS" -L "$LABELS" -LE soak
echo "check-sanitizers: no sanitizer report"
