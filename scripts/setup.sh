#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Packages already present are skipped, so a second run takes a moment.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config python3 git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev
  qt6-multimedia-dev qt6-speech-dev qt6-speech-flite-plugin
  qt6-positioning-dev libqt6positioning6-plugins
  gstreamer1.0-plugins-good gstreamer1.0-libav
  qt6-declarative-dev qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev libx11-dev libxkbcommon-dev
  libsqlite3-dev nlohmann-json3-dev libssl-dev zlib1g-dev libqrencode-dev
  libharfbuzz-dev libfreetype-dev fonts-noto-mono
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth dbus dbus-x11 fonts-dejavu-core fonts-noto-color-emoji
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-shape0-dev libxcb-res0-dev
  libxcb-keysyms1-dev openbox xdotool libglib2.0-bin x11-utils
  tesseract-ocr tesseract-ocr-eng imagemagick
  desktop-file-utils appstream xdg-utils xclip
)
# Installed without the packages they only recommend (a whole desktop's worth).
lean_packages=(dunst)

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_lean < <(missing_of "${lean_packages[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]} ${missing_lean[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -y
if [ ${#missing[@]} -gt 0 ]; then $SUDO apt-get install -y "${missing[@]}"; fi
if [ ${#missing_lean[@]} -gt 0 ]; then
  $SUDO apt-get install -y --no-install-recommends "${missing_lean[@]}"
fi
