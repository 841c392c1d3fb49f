#!/usr/bin/env bash
# What the program costs between a person's actions, next to GNOME Pomodoro, the
# minimal Qt timer (a label counting down once a second) and an empty Qt Widgets
# window, one after the other under one private X server (Xvfb + openbox + its own
# session D-Bus) so that all see the same machine load:
#   idle  no session: the window shown and left alone
#   mini  a session running, the window minimised (Quillmere: to its bubble)
#   run   a session running on screen (Quillmere: its run screen)
#   (the minimal timer counts in every state: idle shown, mini minimised, run shown;
#   in the mini state also as a round 140 px window kept on top, repainted once a
#   second, as the bubble is, "bubble"; in the run state also woken every 250 ms as
#   the run screen's tick is, "timer4"; both of these also with their pixels sent
#   over the display connection, as the program sends its own, "bubble-socket" and
#   "timer4-socket")
# For each, over the same number of seconds once settled: the wake-ups (calls of
# poll and ppoll in every thread, counted by the kernel's syscall tracepoints through
# perf stat, which does not stop the program the way strace would), the context
# switches of every thread, and the CPU time every thread ran (from
# /proc/<pid>/task/*/schedstat, in nanoseconds, so a short count is still exact
# enough). Rounds interleave the subjects; at the end, the medians and ranges of
# the per-round ratios (the program to GNOME Pomodoro, to the minimal timer, and
# minimised to its run screen).
#
# Usage: bash tools/measure_rest.sh [seconds] [rounds] [states]
#   (from the repository, after a build; states default to "idle mini run"; QUILL_BUILD
#   names another build folder to measure, an absolute path; QUILL_OLD names an older
#   build folder, absolute, measured beside it as quillmere-old; PERF_OUT=prefix also
#   samples each subject in its state with perf record -g, after its counted seconds;
#   SETTLE=seconds leaves each subject in its state that long before counting, 4 by
#   default; 70 counts past the state's first minute, which is how a person's day is
#   spent: by then a timer has drawn each figure of the seconds once)
# Needs: xvfb, openbox, xdotool, dbus-x11, linux-perf, python3 and gnome-shell-pomodoro
# (installed with apt-get when missing and this runs as root).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
rounds=${2:-1}
states=${3:-idle mini run}
settle=${SETTLE:-4}
shared=${QUILL_SHARED:-../shared}

need=()
for t in Xvfb:xvfb openbox:openbox xdotool:xdotool dbus-launch:dbus-x11 perf:linux-perf \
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
build_minimal_timer "$work/minimal-timer"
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
  sleep "$settle"
  read -r ns0 cs0 < <(counters "$pid")
  perf stat -x, -e syscalls:sys_enter_poll,syscalls:sys_enter_ppoll -o "$work/polls" \
    -p "$pid" -- sleep "$seconds" >/dev/null 2>&1
  read -r ns1 cs1 < <(counters "$pid")
  local polls line
  polls=$(awk -F, '$3 ~ /sys_enter_p?poll/ {s += $1} END {print s + 0}' "$work/polls" 2>/dev/null)
  line="$name wakeups_per_s=$(python3 -c "print(round($polls / $seconds, 2))")"
  line+=" ctx_per_s=$(python3 -c "print(round(($cs1 - $cs0) / $seconds, 2))")"
  line+=" cpu_ms_per_s=$(python3 -c "print(round(($ns1 - $ns0) / 1e6 / $seconds, 3))")"
  echo "$line"
  echo "$round $line" >>"$work/all"
  # With PERF_OUT=prefix, the same state is then sampled (perf record -g) for as long
  # again, into a file of its own per subject and round.
  [ -n "${PERF_OUT:-}" ] && perf record -q -F 999 -g -o "$PERF_OUT.${name//:/_}.$round" \
    -p "$pid" -- sleep "$seconds" >/dev/null 2>&1
  kill "$apid" "$pid" 2>/dev/null
  sleep 0.5
  kill -9 "$apid" "$pid" 2>/dev/null
  wait "$apid" 2>/dev/null
  apid=
  # A program the bus started for this one (GNOME Pomodoro's service) ends with it,
  # by its own id, so that the next one starts fresh.
  local bus t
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
minimise='xdotool windowminimize "$wid"'
loads=()
for round in $(seq "$rounds"); do
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  for s in $states; do
    case $s in
      idle)
        measure empty:idle '^EmptyWindow$' "" "" "$work/empty-window"
        measure quillmere:idle '^Quillmere$' "$work/idle" "" "$quill"
        measure gnome-pomodoro:idle 'Pomodoro' "" "" gnome-pomodoro
        measure timer:idle '^MinimalTimer$' "" "" "$work/minimal-timer"
        ;;
      mini)
        measure quillmere:mini '^Quillmere$' "$work/session" "$minimise" "$quill"
        [ -n "${QUILL_OLD:-}" ] &&
          measure quillmere-old:mini '^Quillmere$' "$work/session" "$minimise" "$QUILL_OLD/quillmere"
        measure gnome-pomodoro:mini 'Pomodoro' "" \
          "gnome-pomodoro --start; sleep 1; $minimise" gnome-pomodoro
        measure timer:mini '^MinimalTimer$' "" "$minimise" "$work/minimal-timer"
        # The same timer as a round window that shows its time, as the bubble does.
        measure bubble:mini '^MinimalTimer$' "" "" env MINIMAL_TIMER_BUBBLE=1 "$work/minimal-timer"
        # The same again with the toolkit's shared-memory transport off, as in the program.
        measure bubble-socket:mini '^MinimalTimer$' "" "" \
          env QT_XCB_NO_MITSHM=1 MINIMAL_TIMER_BUBBLE=1 "$work/minimal-timer"
        ;;
      run)
        measure quillmere:run '^Quillmere$' "$work/session" "$to_run" "$quill"
        [ -n "${QUILL_OLD:-}" ] &&
          measure quillmere-old:run '^Quillmere$' "$work/session" "$to_run" "$QUILL_OLD/quillmere"
        measure gnome-pomodoro:run 'Pomodoro' "" 'gnome-pomodoro --start' gnome-pomodoro
        measure timer:run '^MinimalTimer$' "" "" "$work/minimal-timer"
        # The same timer woken every 250 ms, as the run screen's tick is.
        measure timer4:run '^MinimalTimer$' "" "" env MINIMAL_TIMER_TICK_MS=250 "$work/minimal-timer"
        measure timer4-socket:run '^MinimalTimer$' "" "" \
          env QT_XCB_NO_MITSHM=1 MINIMAL_TIMER_TICK_MS=250 "$work/minimal-timer"
        ;;
    esac
  done
done

[ -s "$work/all" ] || exit 1
echo "over $rounds rounds of $seconds s after $settle s in the state, load at each round's start: ${loads[*]}"
echo "medians [ranges] of each figure, and of the per-round ratios of CPU time:"
python3 - "$work/all" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    rnd, name, *pairs = line.split()
    rows.setdefault(name, {})[int(rnd)] = {k: float(v) for k, v in (p.split("=") for p in pairs)}
def span(values):
    return f"{statistics.median(values):.3f} [{min(values):.3f}-{max(values):.3f}]"
for name, by_round in rows.items():
    figures = {k: [d[k] for d in by_round.values()] for k in next(iter(by_round.values()))}
    print(f"{name:22} " + "  ".join(f"{k} {span(v)}" for k, v in figures.items()))
def ratios(a, b):
    if a not in rows or b not in rows:
        return
    pairs = [(rows[a][r]["cpu_ms_per_s"], rows[b][r]["cpu_ms_per_s"])
             for r in rows[a] if r in rows[b] and rows[b][r]["cpu_ms_per_s"] > 0]
    if pairs:
        print(f"{a + ' / ' + b:44} {span([x / y for x, y in pairs])}")
for state in ("idle", "mini", "run"):
    ratios(f"quillmere:{state}", f"gnome-pomodoro:{state}")
    ratios(f"quillmere:{state}", f"timer:{state}")
    ratios(f"quillmere:{state}", f"timer4:{state}")
    ratios(f"quillmere-old:{state}", f"gnome-pomodoro:{state}")
    ratios(f"quillmere:{state}", f"quillmere-old:{state}")
ratios("quillmere:mini", "bubble:mini")
ratios("bubble:mini", "gnome-pomodoro:mini")
ratios("quillmere:mini", "bubble-socket:mini")
ratios("bubble-socket:mini", "gnome-pomodoro:mini")
ratios("timer4:run", "gnome-pomodoro:run")
ratios("quillmere:run", "timer4-socket:run")
ratios("timer4-socket:run", "gnome-pomodoro:run")
ratios("quillmere:mini", "quillmere:run")
ratios("quillmere:mini", "timer:idle")
ratios("gnome-pomodoro:mini", "gnome-pomodoro:run")
PY
