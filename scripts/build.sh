#!/usr/bin/env bash
# Configures and builds everything (program, library, tests, benchmarks) into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type="${QUILL_BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build build --parallel "$(nproc)"
