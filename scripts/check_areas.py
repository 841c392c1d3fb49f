#!/usr/bin/env python3
"""Keeps the libraries of the screens' floor apart.

The theme, the kit (src/ui), each area of src/features, the desktop and the
application are static libraries, each made in its folder's CMakeLists.txt by
quill_add_screens(<name> USES <name>...), which names the libraries of the floor it
links (cmake/QuillScreens.cmake). A file of one of them may include from its own
library, from the libraries it links and from the layers below the floor, and from
nothing else of the floor. The links hold no loop.

Without arguments the script reads the declarations from the CMakeLists.txt files
and checks every library (CI runs it so before the build). The build runs it once
for each library with --plan (the libraries as CMake made them) and --library,
and writes --stamp when the library passes. Prints every include or loop that
breaks this and fails.

A screen takes its texts from the catalogue its rebuild is given, so a change of
language reaches it; the process-wide l10n::current() is for code without a screen.
The script also fails on l10n::current() in the areas and the desktop's screens."""
import argparse
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
src = root / "src"

# Every library of the floor above the kit builds on the kit and the theme.
BASE = {"theme": set(), "kit": {"theme"}}
# The folders of src/ that hold a library of the floor, by the library's name;
# each area of src/features is one of its own.
FOLDERS = {"theme": "theme", "ui": "kit", "desktop": "desktop", "app": "app", "entry": "entry"}


def library_of(include):
    """The library of the floor that an include path names, or None below it."""
    parts = include.split("/")
    if parts[0] == "features" and len(parts) > 2:
        return parts[1]
    return FOLDERS.get(parts[0])


def declared_plan():
    """The libraries declared in the CMakeLists.txt files: name -> (folder, uses)."""
    call = re.compile(r"quill_add_screens\(\s*([a-z_]+)([^)]*)\)", re.S)
    plan = {}
    for path in sorted(src.rglob("CMakeLists.txt")):
        text = re.sub(r"#[^\n]*", "", path.read_text())
        for name, rest in call.findall(text):
            words = rest.split()
            uses = set()
            if "USES" in words:
                for word in words[words.index("USES") + 1:]:
                    if word.isupper():
                        break
                    uses.add(word)
            plan[name] = (path.parent, uses | (BASE.get(name, {"kit", "theme"})))
    return plan


def read_plan(path):
    """The libraries as the build made them, one a line: name, folder, uses."""
    plan = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        name, folder, uses = (line.split("\t") + [""])[:3]
        plan[name] = (pathlib.Path(folder), set(uses.split()))
    return plan


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def check_includes(name, folder, uses):
    bad = []
    for path in sorted(folder.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        for number, text in enumerate(path.read_text().splitlines(), 1):
            match = include.match(text)
            if not match:
                continue
            other = library_of(match.group(1))
            if other is None or other == name or other in uses:
                continue
            where = f"{path.relative_to(root)}:{number}"
            bad.append(f"{where}: '{name}' does not link '{other}' ({text.strip()})")
    return bad


# The libraries whose files are screens, and the files among them that are not: the
# tray's menu is built for the desktop's tray, outside any screen.
SCREEN_LIBRARIES_OUTSIDE_FEATURES = {"desktop"}
WITHOUT_A_SCREEN = {"src/desktop/tray_menu.h", "src/desktop/tray_menu.cpp"}
global_texts = re.compile(r"\bl10n::current\(\)")


def check_texts(name, folder):
    if name not in SCREEN_LIBRARIES_OUTSIDE_FEATURES and folder.parent != src / "features":
        return []
    bad = []
    for path in sorted(folder.rglob("*")):
        where = path.relative_to(root).as_posix()
        if path.suffix not in (".h", ".cpp") or not path.is_file() or where in WITHOUT_A_SCREEN:
            continue
        for number, text in enumerate(path.read_text().splitlines(), 1):
            if global_texts.search(text.split("//")[0]):
                bad.append(f"{where}:{number}: a screen reads its texts from the catalogue its "
                           "rebuild is given, not from l10n::current()")
    return bad


def loops_through(name, plan):
    """The loops of links that pass through `name`, each as a path back to it."""
    found = []

    def walk(at, path):
        for use in sorted(plan.get(at, (None, set()))[1]):
            if use == name:
                found.append(path + [use])
            elif use not in path and use in plan:
                walk(use, path + [use])

    walk(name, [name])
    # Each loop once, read from its first name in order, whichever library found it.
    out = []
    for loop in found:
        ring = loop[:-1]
        start = ring.index(min(ring))
        ring = ring[start:] + ring[:start]
        out.append(" -> ".join(ring + [ring[0]]))
    return out


def undeclared_areas(plan):
    features = src / "features"
    return [f"src/features/{d.name}: the area has no quill_add_screens in its CMakeLists.txt"
            for d in sorted(features.iterdir()) if d.is_dir() and d.name not in plan]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plan", help="the libraries as the build made them")
    parser.add_argument("--library", help="check only this library")
    parser.add_argument("--stamp", help="written when the check passes")
    args = parser.parse_args()

    plan = read_plan(args.plan) if args.plan else declared_plan()
    names = [args.library] if args.library else sorted(plan)
    bad = [] if args.library else undeclared_areas(plan)
    loops = set()
    for name in names:
        if name not in plan:
            bad.append(f"'{name}' is not a library of the floor")
            continue
        folder, uses = plan[name]
        bad += check_includes(name, folder, uses)
        bad += check_texts(name, folder)
        for loop in loops_through(name, plan):
            loops.add(loop)
    bad += [f"the libraries of the floor link in a loop: {loop}" for loop in sorted(loops)]
    for line in bad:
        print(line)
    if bad:
        return 1
    if args.stamp:
        pathlib.Path(args.stamp).write_text("")
    return 0


if __name__ == "__main__":
    sys.exit(main())
