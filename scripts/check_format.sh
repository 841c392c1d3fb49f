#!/usr/bin/env bash
# Checks that the C++ files under the paths in scripts/formatted_paths.txt are
# formatted as .clang-format says; prints the files that are not and fails.
# Fix one with: clang-format -i --style=file FILE. Add a folder to the list once
# its files are formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t paths < <(grep -v '^\s*\(#\|$\)' scripts/formatted_paths.txt)
# Many files to each clang-format, as starting it takes longer than a file does.
if ! report=$(git ls-files -z -- "${paths[@]}" | grep -zE '\.(cpp|h)$' |
  xargs -0 -r -n 200 -P "$(nproc)" clang-format --style=file --dry-run -Werror 2>&1 >/dev/null); then
  names=$(grep -oE '^[^:[:space:]]+\.(cpp|h):[0-9]+:' <<<"$report" | sed -E 's/:[0-9]+:$//' |
    sort -u | sed 's/^/not formatted: /' || true)
  # What clang-format said when it named no file (it could not run, say).
  echo "${names:-$report}"
  exit 1
fi
