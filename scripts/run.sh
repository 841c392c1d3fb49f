#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmere.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
Quillmere needs a graphical desktop, and none was found (DISPLAY and WAYLAND_DISPLAY are unset).
Start it from a desktop session, or with a virtual one:
    xvfb-run -a ./build/quillmere
The program is built at ./build/quillmere.
MSG
  exit 1
fi
exec ./build/quillmere "$@"
