#!/usr/bin/env bash
# What the program costs between a person's actions, next to GNOME Pomodoro and an
# empty Qt Widgets window, one after the other under one private X server (Xvfb +
# openbox + its own session D-Bus) so that all see the same machine load:
#   idle  no session: the window shown and left alone
#   mini  a session running, the window minimised (Quillmere: to its bubble)
#   run   a session running on screen (Quillmere: its run screen)
# For each, over the same number of seconds once settled: the wake-ups (calls of
# poll and ppoll in every thread, counted by strace), the context switches of every
# thread, and the CPU time every thread ran (from /proc/<pid>/task/*/schedstat, in
# nanoseconds, so a short count is still exact enough).
#
# Usage: bash tools/measure_rest.sh [seconds] [rounds] [states]
#   (from the repository, after a build; states default to "idle mini run"; QUILL_BUILD
#   names another build folder to measure, an absolute path)
# Needs: xvfb, openbox, xdotool, dbus-x11, strace, python3 and gnome-shell-pomodoro
# (installed with apt-get when missing and this runs as root).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
rounds=${2:-1}
states=${3:-idle mini run}
shared=${QUILL_SHARED:-../shared}

need=()
for t in Xvfb:xvfb openbox:openbox xdotool:xdotool dbus-launch:dbus-x11 strace:strace \
  gnome-pomodoro:gnome-shell-pomodoro; do
  command -v "${t%%:*}" >/dev/null || need+=("${t##*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
  else
    echo "missing: ${need[*]} (apt-get install -y ${need[*]})" >&2
    exit 2
  fi
fi

work=$(mktemp -d)
cleanup() {
  [ -n "${apid:-}" ] && kill "$apid" 2>/dev/null
  stop_private_desktop
  rm -rf "$work"
}
trap cleanup EXIT

. tools/measure_common.sh
build_empty_window "$work/empty-window"
# An onboarded profile with a running session, and the same profile without it.
quill=${QUILL_BUILD:-$PWD/build}/quillmere
make_session_profile "$work/session" "$quill"
cp -a "$work/session" "$work/idle"
python3 - "$work/idle/.local/share/Harrowdene/Quillmere/larkspen.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("update sessions set status = 'ended', ended_at = started_at + 30")
db.execute("update key_values set value = '' where key = 'activeRun'")
db.commit()
PY

start_private_desktop 50

# Sums over the threads of $1: "<ns on cpu> <context switches>".
counters() {
  local ns=0 cs=0 t a b
  for t in /proc/"$1"/task/*; do
    read -r a _ <"$t/schedstat" 2>/dev/null || continue
    ns=$((ns + a))
    b=$(awk '/ctxt_switches/{s += $2} END {print s + 0}' "$t/status" 2>/dev/null)
    cs=$((cs + ${b:-0}))
  done
  echo "$ns $cs"
}

# One subject: $1 name, $2 window title pattern, $3 profile folder or "", $4 what
# brings it to the state (run with $wid set) or "", $5… the command.
measure() {
  local name=$1 winre=$2 from=$3 action=$4
  shift 4
  local home=$work/home wid="" pid
  rm -rf "$home"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  [ -n "$from" ] && cp -a "$from"/. "$home"/
  HOME=$home XDG_RUNTIME_DIR=$home/run "$@" >/dev/null 2>&1 & apid=$!
  for _ in $(seq 750); do
    wid=$(xdotool search --onlyvisible --name "$winre" 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    sleep 0.04
  done
  if [ -z "$wid" ]; then
    echo "$name failed=no-window"
    kill "$apid" 2>/dev/null
    wait "$apid" 2>/dev/null
    return
  fi
  sleep 4
  pid=$(xdotool getwindowpid "$wid" 2>/dev/null || echo "$apid")
  [ -n "$action" ] && HOME=$home XDG_RUNTIME_DIR=$home/run wid=$wid bash -c "$action" >/dev/null 2>&1
  sleep 4
  local tids=() t
  for t in /proc/"$pid"/task/*; do tids+=(-p "${t##*/}"); done
  read -r ns0 cs0 < <(counters "$pid")
  timeout -s INT "$seconds" strace -c -e trace=poll,ppoll -o "$work/strace" "${tids[@]}" \
    >/dev/null 2>&1
  read -r ns1 cs1 < <(counters "$pid")
  local polls
  polls=$(awk '$NF ~ /^p?poll$/ {s += $4} END {print s + 0}' "$work/strace" 2>/dev/null)
  echo "$name wakeups_per_s=$(python3 -c "print(round($polls / $seconds, 2))")" \
    "ctx_per_s=$(python3 -c "print(round(($cs1 - $cs0) / $seconds, 2))")" \
    "cpu_ms_per_s=$(python3 -c "print(round(($ns1 - $ns0) / 1e6 / $seconds, 3))")"
  kill "$apid" "$pid" 2>/dev/null
  sleep 0.5
  kill -9 "$apid" "$pid" 2>/dev/null
  wait "$apid" 2>/dev/null
  apid=
  # A program the bus started for this one (GNOME Pomodoro's service) ends with it,
  # by its own id, so that the next one starts fresh.
  local bus
  for bus in org.gnome.Pomodoro; do
    t=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID "string:$bus" 2>/dev/null |
      awk '/uint32/{print $2}')
    [ -n "$t" ] && kill "$t" 2>/dev/null
  done
  sleep 0.5
}

# "Back to it" on the running-now card opens the run screen.
to_run="xdotool mousemove --window \$(xdotool search --onlyvisible --name '^Quillmere$' | head -n1) 320 223 click 1"
for r in $(seq "$rounds"); do
  echo "round $r, load $(cut -d' ' -f1-3 /proc/loadavg)"
  for s in $states; do
    case $s in
      idle)
        measure empty:idle '^EmptyWindow$' "" "" "$work/empty-window"
        measure quillmere:idle '^Quillmere$' "$work/idle" "" "$quill"
        measure gnome-pomodoro:idle 'Pomodoro' "" "" gnome-pomodoro
        ;;
      mini)
        measure quillmere:mini '^Quillmere$' "$work/session" 'xdotool windowminimize "$wid"' "$quill"
        measure gnome-pomodoro:mini 'Pomodoro' "" \
          'gnome-pomodoro --start; sleep 1; xdotool windowminimize "$wid"' gnome-pomodoro
        ;;
      run)
        measure quillmere:run '^Quillmere$' "$work/session" "$to_run" "$quill"
        measure gnome-pomodoro:run 'Pomodoro' "" 'gnome-pomodoro --start' gnome-pomodoro
        ;;
    esac
  done
done
