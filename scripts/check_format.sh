#!/usr/bin/env bash
# Checks that the C++ files under the paths in scripts/formatted_paths.txt are
# formatted as .clang-format says; prints the files that are not and fails.
# Fix one with: clang-format -i --style=file FILE. Add a folder to the list once
# its files are formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t paths < <(grep -v '^\s*\(#\|$\)' scripts/formatted_paths.txt)
mapfile -t files < <(git ls-files -- "${paths[@]}" | grep -E '\.(cpp|h)$' || true)
bad=0
for f in "${files[@]}"; do
  if ! clang-format --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done
exit "$bad"
