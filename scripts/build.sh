#!/usr/bin/env bash
# Configures and builds everything (program, library, tests, benchmarks) into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type="${QUILL_BUILD_TYPE:-RelWithDebInfo}"
# A compiler cache, where the machine has one, keyed on paths inside the checkout so
# that another checkout of the same sources reuses what this one compiled.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
# Line tables only (-g1): backtraces still name files and lines, and the build takes
# a quarter of the disk that full debug information would.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "${launcher[@]}" >/dev/null
cmake --build build --parallel "$(nproc)"
