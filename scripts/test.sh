#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the formatted paths
# (scripts/check_format.sh) and the floor plan of the screen areas
# (scripts/check_areas.py), builds, and runs every test headless; then runs the
# tests below the widget layers and the fuzz replays again as a Debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test_sanitized.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check_format.sh
python3 scripts/check_areas.py
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
bash scripts/test_sanitized.sh
