#!/usr/bin/env bash
# Configures and builds everything (program, library, tests, benchmarks) into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type="${QUILL_BUILD_TYPE:-RelWithDebInfo}"
# Line tables only (-g1): backtraces still name files and lines, and the build takes
# a quarter of the disk that full debug information would.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build --parallel "$(nproc)"
