#!/usr/bin/env bash
# Builds the test programs below the widget layers (engine, editing, platform core,
# devices, logic) and the replays of the fuzz targets as a Debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer into ./build-sanitize, and runs
# them, each test program whole in one process. Any report of either sanitizer
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
# Line tables only (-g1): the reports name files and lines, the build stays small.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DQUILL_SANITIZE=ON -DQUILL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-sanitize --parallel "$(nproc)" --target sanitized_tests
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-sanitize
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
