#!/usr/bin/env bash
# Installs the build into temporary prefixes (one plain, one with a blank, a "$"
# and a "%" in it) and checks what a desktop reads: the program behind bin/, its
# library, a desktop entry that passes desktop-file-validate and opens the
# "quillmere" scheme with the installed program, the scalable icon, and AppStream
# metainfo that passes appstreamcli. Then the same checks for the entry of the
# build folder that scripts/run.sh registers. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
app_id=com.harrowdene.Quillmere
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Which program the desktop starts for a quillmere link with applications in $1.
scheme_handler() {
  env -i PATH="$PATH" HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/none" \
    XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_DIRS="$1" \
    xdg-mime query default x-scheme-handler/quillmere
}

check_prefix() {
  local prefix="$1"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  local share="$prefix/share"
  [ -x "$prefix/lib/quillmere/quillmere" ] || fail "no program in $prefix/lib/quillmere"
  [ -f "$prefix/lib/quillmere/data/libapp.so" ] || fail "no application library"
  [ -f "$prefix/lib/quillmere/data/libaudio.so" ] || fail "no sound output library"
  [ -L "$prefix/bin/quillmere" ] || fail "no link in bin"
  [ "$(readlink -f "$prefix/bin/quillmere")" = "$(readlink -f "$prefix/lib/quillmere/quillmere")" ] \
    || fail "bin/quillmere does not lead to the program"
  local entry="$share/applications/$app_id.desktop"
  # The tools' own words go to the log; only the Exec line is this function's answer.
  desktop-file-validate "$entry" >&2 || fail "desktop entry refused"
  grep -qx 'MimeType=x-scheme-handler/quillmere;' "$entry" || fail "no scheme in the entry"
  [ -f "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no icon"
  appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >&2 || fail "metainfo refused"
  update-desktop-database "$share/applications" >&2
  grep -qx "x-scheme-handler/quillmere=$app_id.desktop;" "$share/applications/mimeinfo.cache" \
    || fail "the desktop's cache has no handler of the scheme"
  # xdg-mime splits its folders at blanks, so it is asked only of a plain prefix.
  if [[ ! "$prefix" =~ \  ]]; then
    [ "$(scheme_handler "$share")" = "$app_id.desktop" ] || fail "xdg-mime finds no handler"
  fi
  # The Exec line names bin/quillmere of this prefix, whatever its characters.
  grep '^Exec=' "$entry"
}

plain_exec="$(check_prefix "$scratch/usr")"
[ "$plain_exec" = "Exec=$scratch/usr/bin/quillmere %u" ] || fail "unexpected $plain_exec"

odd="$scratch/odd dir \$HOME 100%"
odd_exec="$(check_prefix "$odd")"
# Quoted, "$" escaped inside the quotes, each backslash written twice, "%" doubled.
expected="Exec=\"$scratch/odd dir \\\\\$HOME 100%%/bin/quillmere\" %u"
[ "$odd_exec" = "$expected" ] || fail "unexpected $odd_exec, wanted $expected"

# The build folder's own entry, as scripts/run.sh registers it.
entry="$build/$app_id.desktop"
desktop-file-validate "$entry" || fail "the build's entry is refused"
grep -qx "Exec=$build/quillmere %u" "$entry" || [[ "$build" =~ [^A-Za-z0-9_./+-] ]] \
  || fail "the build's entry does not start the build's program"
echo "install checks passed"
