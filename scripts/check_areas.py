#!/usr/bin/env python3
"""Keeps the screen areas apart: each folder of src/features may include only from
itself and from the areas that src/features/areas.txt declares for it, and no area
includes the application (src/app), which binds the areas together. Prints every
include that breaks this and fails."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
features = root / "src" / "features"
declared = {}
for line in (features / "areas.txt").read_text().splitlines():
    line = line.split("#", 1)[0].strip()
    if not line:
        continue
    area, _, deps = line.partition(":")
    declared[area.strip()] = set(deps.split())

include = re.compile(r'^\s*#\s*include\s+"(features|app)/([a-z_]+)/?')
bad = []
for path in sorted(features.rglob("*")):
    if path.suffix not in (".h", ".cpp") or not path.is_file():
        continue
    area = path.relative_to(features).parts[0]
    if area not in declared:
        bad.append(f"{path.relative_to(root)}: the area '{area}' is not declared in areas.txt")
        continue
    for number, text in enumerate(path.read_text().splitlines(), 1):
        match = include.match(text)
        if not match:
            continue
        kind, other = match.groups()
        where = f"{path.relative_to(root)}:{number}"
        if kind == "app":
            bad.append(f"{where}: an area includes the application ({text.strip()})")
        elif other != area and other not in declared[area]:
            bad.append(f"{where}: '{area}' does not declare '{other}' ({text.strip()})")

for line in bad:
    print(line)
sys.exit(1 if bad else 0)
