# shellcheck shell=bash
# Shared by the measuring scripts (sourced, from the repository): a build folder's
# program, the private desktop they measure on, the empty Qt Widgets window and the
# minimal Qt timer they compare with, and a profile holding a running session.
# Uses $shared (the shared folder) set by the script that sources this.

# A build folder's program (relative to the repository, or absolute).
program() {
  case $1 in
    /*) echo "$1/quillmere" ;;
    *) echo "$PWD/$1/quillmere" ;;
  esac
}

# Starts a private desktop on a display from :$1 to :$1+18: Xvfb, a session bus and
# openbox, and points DISPLAY and the session bus at it. stop_private_desktop ends it.
start_private_desktop() {
  disp=:$(($1 + RANDOM % 19))
  Xvfb "$disp" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
  sleep 1
  export DISPLAY=$disp
  eval "$(dbus-launch --sh-syntax)"
  openbox >/dev/null 2>&1 & wmpid=$!
  sleep 1
}

stop_private_desktop() {
  [ -n "${wmpid:-}" ] && kill "$wmpid" 2>/dev/null
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null
  true
}

# Builds the empty window into $1; with $2 and $3, the same window at that width and
# height instead of its own 460 x 820.
build_empty_window() {
  local source=$shared/tools/empty-window/main.cpp
  if [ $# -ge 3 ]; then
    sed "s/resize(460, 820)/resize($2, $3)/" "$source" >"$1.cpp"
    grep -q "resize($2, $3)" "$1.cpp" || { echo "the empty window's size is not 460 x 820" >&2; return 1; }
    source=$1.cpp
  fi
  g++ -O2 -fPIC -o "$1" "$source" $(pkg-config --cflags --libs Qt6Widgets)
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
