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

# The empty window, built once.
g++ -O2 -fPIC -o "$work/empty-window" "$shared/tools/empty-window/main.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets)

# A profile: the store made by the program itself, then an onboarded profile with a
# preset and a running session of it.
profile=$work/profile
mkdir -p "$profile/run"
chmod 700 "$profile/run"
HOME=$profile XDG_RUNTIME_DIR=$profile/run QT_QPA_PLATFORM=offscreen \
  timeout 8 ./build/quillmere >/dev/null 2>&1 || true
rm -rf "$profile/run"
python3 - "$profile/.local/share/Harrowdene/Quillmere/larkspen.sqlite" <<'PY'
import json, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
now = time.time()
doc = json.dumps({"format": "seq/1", "sequence": [
    {"id": "f", "kind": "focus", "duration": "PT4H"},
    {"id": "b", "kind": "short-break", "duration": "PT5M"}]})
ms = int(now * 1000)
db.execute("insert into presets (id, name, definition, created_at, updated_at) values (?,?,?,?,?)",
           ("measure", "Long focus", doc, ms, ms))
db.execute("insert into sessions (id, preset_id, preset_name, preset, started_at, log, status, updated_at)"
           " values (?,?,?,?,?,?,?,?)", ("run1", "measure", "Long focus", doc, now - 60, "[]", "running", ms))
for key, value in (("onboarded", "true"), ("activeRun", "run1")):
    db.execute("insert or replace into key_values (key, value) values (?, ?)", (key, value))
db.commit()
PY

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
