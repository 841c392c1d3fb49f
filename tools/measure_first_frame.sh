#!/usr/bin/env bash
# CPU time and wall time from launch to the first frame, for the program (a fresh
# profile; a profile with a running session, at its first start and, as ":again",
# at any later one, with what the start before kept in its cache folder), an empty
# Qt Widgets window (at its own 460 x 820 and at the program's first size,
# 1240 x 800, the latter also with its pixels sent over the display connection, as
# the program sends its own) and a minimal Qt timer (a label counting down once a second),
# runs interleaved under one private X server (Xvfb + openbox + its own session
# D-Bus) so that all see the same machine load. A preloaded probe
# (first_frame_probe/probe.cpp) ends each process right after the first frame of
# the program's root (the empty window: its window) has been flushed.
#
# Usage: bash tools/measure_first_frame.sh [runs] [build folder …]
#   (from the repository, after a build; several build folders are measured side
#   by side, for example an old and a new build)
# With CALLGRIND=1, each subject also runs once under callgrind to the same point
# and its instruction count (Ir) is printed (CALLGRIND_KEEP=prefix keeps the
# profiles). With PERF_OUT=prefix, each counted start is also sampled with
# perf record -g into its own file.
# Needs: xvfb, openbox, dbus-x11, python3 (and valgrind for CALLGRIND=1).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
shared=${QUILL_SHARED:-../shared}

work=$(mktemp -d)
cleanup() {
  stop_private_desktop
  rm -rf "$work"
}
trap cleanup EXIT

. tools/measure_common.sh
build_empty_window "$work/empty-window"
# The same empty window at the size the program's first window takes on this
# desktop (1600 x 1000): 1240 x 800, so that the window's own pixels, which the
# toolkit allocates, fills and sends to the X server, weigh the same on both sides.
build_empty_window "$work/empty-window-program-size" 1240 800
build_minimal_timer "$work/minimal-timer"
g++ -O2 -fPIC -shared -o "$work/probe.so" tools/first_frame_probe/probe.cpp \
  $(pkg-config --cflags --libs Qt6Widgets)

# A profile with a running session (a four-hour focus period), its store made by
# the program itself.
profile=$work/session
make_session_profile "$profile" "$(program "${builds[0]}")"

start_private_desktop 70

# A fresh HOME at $work/home, with the files of the profile folder $1 (if any).
fresh_home() {
  home=$work/home
  rm -rf "$home"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  if [ -n "$1" ]; then cp -a "$1"/. "$home"/; fi
}

# A subject whose name ends in ":again" starts as a person's program starts on any
# day but its first: with what the last start of the same subject kept in its cache
# folder (the uncounted warm-up start fills it).
keep_cache_in() {
  case $1 in *:again) echo "$work/cache.${1//[:\/]/_}" ;; esac
}

# One start of a subject: a fresh HOME (with the profile's files, if any).
# $1 name, $2 profile folder or "", $3 probe class or "", $4… the command.
once() {
  local name=$1 from=$2 class=$3
  shift 3
  local home kept
  fresh_home "$from"
  kept=$(keep_cache_in "$name")
  [ -n "$kept" ] && [ -d "$kept" ] && cp -a "$kept" "$home/.cache"
  # With PERF_OUT, each start is also sampled (perf record -g) into its own file.
  local wrap=()
  [ -n "${PERF_OUT:-}" ] && [ -n "${counted:-}" ] &&
    wrap=(perf record -q -F 4999 -g -o "$PERF_OUT.${name//[:\/]/_}.$(date +%s%N)")
  # Started straight from here: a wrapper such as timeout would be preloaded with the
  # probe too, so it would load the toolkit, and its whole start (28 ms on a 2026 test
  # machine) would count in every subject's time. A start that never paints is ended
  # after a minute.
  local pid guard
  HOME=$home XDG_RUNTIME_DIR=$home/run QUILL_PROBE_CLASS=$class QUILL_PROBE_OUT=$work/line \
    LD_PRELOAD=$work/probe.so QUILL_PROBE_T0=$(date +%s%N) "${wrap[@]}" "$@" \
    >/dev/null 2>&1 &
  pid=$!
  sleep 60 &
  guard=$!
  wait -n "$pid" "$guard" 2>/dev/null || true
  kill -9 "$pid" "$guard" 2>/dev/null || true
  wait "$pid" "$guard" 2>/dev/null || true
  if [ -s "$work/line" ]; then
    echo "$name $(cat "$work/line")" >>"$work/all"
  else
    echo "$name failed" >&2
  fi
  if [ -n "$kept" ] && [ -d "$home/.cache" ]; then
    rm -rf "$kept"
    cp -a "$home/.cache" "$kept"
  fi
  rm -f "$work/line"
}

subjects() {
  once empty "" "" "$work/empty-window"
  once empty:1240x800 "" "" "$work/empty-window-program-size"
  # The program sends its pixels over the display connection (runner/main.cpp); so
  # does this one, with the toolkit's own switch.
  QT_XCB_NO_MITSHM=1 once empty:1240x800:socket "" "" "$work/empty-window-program-size"
  once timer "" "" "$work/minimal-timer"
  for b in "${builds[@]}"; do
    once "$b:fresh" "" quill::app::LarkspenApp "$(program "$b")"
    once "$b:session" "$profile" quill::app::LarkspenApp "$(program "$b")"
    once "$b:session:again" "$profile" quill::app::LarkspenApp "$(program "$b")"
  done
}

# A warm-up start of each, not counted (the file cache).
subjects
rm -f "$work/all"
counted=1
for i in $(seq "$runs"); do subjects; done
counted=

echo "medians over $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg):"
python3 - "$work/all" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, *pairs = line.split()
    d = rows.setdefault(name, {})
    for p in pairs:
        k, v = p.split("=")
        d.setdefault(k, []).append(float(v))
def med(name, k):
    return statistics.median(rows[name][k])
def ratio(name, k, to):
    return med(name, k) / med(to, k) if to in rows else float("nan")
# ×size: to the empty window of the program's own first size; ×sock: to that window
# with its pixels sent as the program sends its own.
print(f"{'subject':24} {'cpu ms':>7} {'×empty':>6} {'wall ms':>7} {'×empty':>6} {'×size':>6} {'×sock':>6} {'×timer':>6} {'map cpu':>7} {'map wall':>8} {'user':>6} {'sys':>6} {'faults':>6}")
for name in rows:
    c, w = med(name, "frame_cpu_ms"), med(name, "frame_wall_ms")
    rc, rw = ratio(name, "frame_cpu_ms", "empty"), ratio(name, "frame_wall_ms", "empty")
    rs = ratio(name, "frame_wall_ms", "empty:1240x800")
    rk = ratio(name, "frame_wall_ms", "empty:1240x800:socket")
    rt = ratio(name, "frame_wall_ms", "timer")
    print(f"{name:24} {c:7.1f} {rc:6.2f} {w:7.1f} {rw:6.2f} {rs:6.2f} {rk:6.2f} {rt:6.2f} {med(name, 'expose_cpu_ms'):7.1f} {med(name, 'expose_wall_ms'):8.1f}"
          f" {med(name, 'user_ms'):6.1f} {med(name, 'sys_ms'):6.1f} {med(name, 'faults'):6.0f}")
PY

if [ "${CALLGRIND:-}" = 1 ]; then
  # Instructions are the same from run to run, so one run of each is enough.
  run_cg() {
    local name=$1 from=$2 class=$3
    shift 3
    local home kept
    fresh_home "$from"
    kept=$(keep_cache_in "$name")
    [ -n "$kept" ] && [ -d "$kept" ] && cp -a "$kept" "$home/.cache"
    rm -f "$work"/cg.*
    HOME=$home XDG_RUNTIME_DIR=$home/run QUILL_PROBE_CLASS=$class QUILL_PROBE_OUT=$work/line \
      timeout 600 valgrind --tool=callgrind --trace-children=yes \
      --callgrind-out-file="$work/cg.%p" env LD_PRELOAD="$work/probe.so" "$@" \
      >/dev/null 2>"$work/cg.log" || true
    local total
    total=$(cat "$work"/cg.[0-9]* 2>/dev/null | awk '/^(totals|summary):/{print $2}' | sort -n | tail -n1)
    echo "$name Ir=${total:-NA}"
    if [ -n "${CALLGRIND_KEEP:-}" ]; then
      cp "$work"/cg.[0-9]* "$CALLGRIND_KEEP.${name//[:\/]/_}" 2>/dev/null || true
    fi
    rm -f "$work/line"
  }
  echo "instructions to the first frame (callgrind):"
  run_cg empty "" "" "$work/empty-window"
  run_cg empty:1240x800 "" "" "$work/empty-window-program-size"
  QT_XCB_NO_MITSHM=1 run_cg empty:1240x800:socket "" "" "$work/empty-window-program-size"
  run_cg timer "" "" "$work/minimal-timer"
  for b in "${builds[@]}"; do
    run_cg "$b:fresh" "" quill::app::LarkspenApp "$(program "$b")"
    run_cg "$b:session" "$profile" quill::app::LarkspenApp "$(program "$b")"
    run_cg "$b:session:again" "$profile" quill::app::LarkspenApp "$(program "$b")"
  done
fi
