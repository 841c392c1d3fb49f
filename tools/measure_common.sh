# shellcheck shell=bash
# Shared by the measuring scripts (sourced, from the repository): the empty Qt
# Widgets window and the minimal Qt timer they compare with, and a profile holding a
# running session.
# Uses $shared (the shared folder) set by the script that sources this.

# Builds the empty window into $1.
build_empty_window() {
  g++ -O2 -fPIC -o "$1" "$shared/tools/empty-window/main.cpp" \
    $(pkg-config --cflags --libs Qt6Widgets)
}

# Builds the minimal Qt timer (a label counting down once a second) into $1.
build_minimal_timer() {
  g++ -O2 -fPIC -o "$1" tools/minimal_timer/main.cpp $(pkg-config --cflags --libs Qt6Widgets)
}

# Makes the profile $1 with the program $2: the store made by the program itself,
# then an onboarded profile with a preset and a running session of it (a four-hour
# focus period).
make_session_profile() {
  local profile=$1 program=$2
  mkdir -p "$profile/run"
  chmod 700 "$profile/run"
  HOME=$profile XDG_RUNTIME_DIR=$profile/run QT_QPA_PLATFORM=offscreen \
    timeout 8 "$program" >/dev/null 2>&1 || true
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
}
