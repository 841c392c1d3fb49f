#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmere.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
# The "quillmere" scheme for the current user, as an installed program registers it:
# the build's desktop entry and icon in the user's data folder, then the desktop's
# cache of which program opens which scheme.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data_home/applications" "$data_home/icons/hicolor/scalable/apps"
install -m 644 build/com.harrowdene.Quillmere.desktop "$data_home/applications/"
install -m 644 dist/linux/com.harrowdene.Quillmere.svg "$data_home/icons/hicolor/scalable/apps/"
update-desktop-database "$data_home/applications" || true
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
