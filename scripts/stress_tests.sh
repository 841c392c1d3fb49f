#!/usr/bin/env bash
# Runs the whole suite of ./build, the walks through the real program aside
# (Walk.*, which run alone by design), three times over (or as often as the first
# argument says) with twice as many parallel jobs as the machine has cores. A test
# that waits on timing, or on deletions having run, instead of on what a person
# would see fails here. Every failure is printed with its output; the exit code is
# non-zero when any run had one. Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
jobs=$((2 * $(nproc)))
export QT_QPA_PLATFORM=offscreen
failed=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs, $jobs jobs at once"
  if ! (cd build && ctest --parallel "$jobs" --timeout 600 --exclude-regex '^Walk\.' \
          --output-on-failure); then
    failed=1
  fi
done
exit "$failed"
