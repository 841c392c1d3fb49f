#!/usr/bin/env bash
# Measures Quillmere, an empty Qt Widgets window and GNOME Pomodoro side by side with
# ../shared/tools/desktop-measure.sh: time to the first window, resident memory after
# start and after 30 s, and CPU over 30 s with a session on screen. Quillmere starts
# on a profile holding a session that is running (a four-hour focus period) and is
# taken to its run screen before the CPU is counted.
#
# Usage: bash tools/measure_footprint.sh [runs]     (from the repository, after a build)
# Needs: the packages desktop-measure.sh names, and gnome-shell-pomodoro for the peer.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shared=${QUILL_SHARED:-../shared}
measure=$shared/tools/desktop-measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. tools/measure_common.sh

# The empty window, built once.
build_empty_window "$work/empty-window"

# A profile: an onboarded profile with a preset and a running session of it.
profile=$work/profile
make_session_profile "$profile" ./build/quillmere

# A measurement that cannot clean up after itself (a desktop service may leave a
# mount in its folder) still printed its line: the runs go on.
for i in $(seq "$runs"); do
  echo "run $i"
  bash "$measure" empty-window '^EmptyWindow$' "$work/empty-window" || true
  # Once settled, "Back to it" on the running-now card opens the run screen, so the
  # CPU figure is taken with the run screen counting down.
  QM_PROFILE=$profile bash "$measure" quillmere '^Quillmere$' "$PWD/build/quillmere" \
    "xdotool mousemove --window \$(xdotool search --onlyvisible --name '^Quillmere$' | head -n1) 320 223 click 1" || true
  if command -v gnome-pomodoro >/dev/null; then
    bash "$measure" gnome-pomodoro 'Pomodoro' 'gnome-pomodoro' 'gnome-pomodoro --start' || true
  else
    echo "gnome-pomodoro missing (apt-get install -y gnome-shell-pomodoro)"
  fi
done
