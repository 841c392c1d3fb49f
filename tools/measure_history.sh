#!/usr/bin/env bash
# Resident memory of the program after start with a history of 0, 1,000, 10,000
# and 50,000 finished sessions, under one private X server (Xvfb + openbox + its
# own session D-Bus), runs interleaved so that every build and size sees the same
# machine load. Memory is read once the program has settled: its window is shown,
# it has given its free heap back, and its resident size has not moved for two
# seconds. The time to the window (which is shown once its first screen is in it)
# is printed beside it.
#
# Usage: bash tools/measure_history.sh [runs] [build folder …]
#   (from the repository, after a build; several build folders are measured side
#   by side, for example an old and a new build)
# With SIZES="0 50000" other history sizes are measured.
# Needs: xvfb, openbox, xdotool, dbus-x11, python3.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
sizes=(${SIZES:-0 1000 10000 50000})
. tools/measure_common.sh

work=$(mktemp -d)
cleanup() {
  stop_private_desktop
  rm -rf "$work"
}
trap cleanup EXIT

# The profiles: the store made by the program itself, then the history added.
for n in "${sizes[@]}"; do
  profile=$work/profile-$n
  mkdir -p "$profile/run"
  chmod 700 "$profile/run"
  HOME=$profile XDG_RUNTIME_DIR=$profile/run QT_QPA_PLATFORM=offscreen \
    timeout 8 "$(program "${builds[0]}")" >/dev/null 2>&1 || true
  rm -rf "$profile/run"
  python3 tools/history_profile.py "$profile/.local/share/Harrowdene/Quillmere/larkspen.sqlite" "$n"
done

start_private_desktop 70

rss() { awk '/VmRSS/{print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# One start: $1 build folder, $2 history size. Appends "build size rss_kb window_ms".
once() {
  local build=$1 n=$2 home=$work/home
  rm -rf "$home"
  cp -a "$work/profile-$n" "$home"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  local t0 t1
  t0=$(date +%s%N)
  HOME=$home XDG_RUNTIME_DIR=$home/run "$(program "$build")" >/dev/null 2>&1 &
  local pid=$! last=0 same=0 now
  for _ in $(seq 1500); do
    xdotool search --onlyvisible --name '^Quillmere$' >/dev/null 2>&1 && break
    sleep 0.02
  done
  t1=$(date +%s%N)
  # The program gives its free heap back 3 s after its first frame (and after each
  # later change); a reading before that would count what start-up dropped.
  sleep 4
  for _ in $(seq 60); do
    sleep 0.5
    now=$(rss "$pid")
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
    [ "$same" -ge 4 ] && break
  done
  echo "$build $n $last $(((t1 - t0) / 1000000))" >>"$work/all"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for i in $(seq "$runs"); do
  for n in "${sizes[@]}"; do
    for b in "${builds[@]}"; do once "$b" "$n"; done
  done
done

echo "medians over $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg):"
python3 - "$work/all" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    build, n, kb, ms = line.split()
    by = rows.setdefault(build, {}).setdefault(int(n), ([], []))
    by[0].append(int(kb) / 1024)
    by[1].append(int(ms))
for build, by in rows.items():
    base = statistics.median(by[min(by)][0])
    print(build)
    for n, (mb, ms) in sorted(by.items()):
        m = statistics.median(mb)
        print(f"  {n:6} sessions: resident {m:6.1f} MB ({m / base:4.2f}x), window {statistics.median(ms):5.0f} ms")
PY
