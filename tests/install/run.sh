#!/usr/bin/env bash
# The installed program as a packager and a desktop see it: `cmake --install`
# into a scratch prefix gives exactly the expected tree; the desktop entry and
# the AppStream metadata pass their validators; the manual page renders
# without warnings and documents exactly the options `--help` lists; the
# installed executable finds its window module.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
pass=0; fail=0
check() { if eval "$2"; then pass=$((pass+1)); echo "ok - $1"; else fail=$((fail+1)); echo "not ok - $1"; fi; }

cmake --install "$build" --prefix "$prefix" >/dev/null
app=app.ondaleum.lab
expected=(
  bin/ondaleum
  lib/ondaleum/ondaleum-window.so
  share/applications/$app.desktop
  share/doc/ondaleum/changelog.gz
  share/doc/ondaleum/copyright
  share/doc/ondaleum/fonts/ibm-plex-mono-OFL.txt
  share/doc/ondaleum/fonts/instrument-sans-OFL.txt
  share/doc/ondaleum/fonts/marcellus-OFL.txt
)
for s in 128 16 24 256 32 48 512 64; do expected+=("share/icons/hicolor/${s}x${s}/apps/$app.png"); done
expected+=(share/icons/hicolor/scalable/apps/$app.svg share/man/man1/ondaleum.1.gz share/metainfo/$app.metainfo.xml)
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
check "the installed tree is as expected" '[ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got"); false; }'
check "the executable is executable" '[ -x "$prefix/bin/ondaleum" ]'
for s in 16 24 32 48 64 128 256 512; do
  size=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${s}x${s}/apps/$app.png")
  check "the ${s}px icon is ${s}x${s} (${size})" '[ "$size" = "${s}x${s}" ]'
done

check "desktop-file-validate passes" 'desktop-file-validate "$prefix/share/applications/$app.desktop"'
check "the desktop entry opens files and names audio types" \
  'grep -qx "Exec=ondaleum %F" "$prefix/share/applications/$app.desktop" && grep -q "^MimeType=.*audio/flac;" "$prefix/share/applications/$app.desktop"'
check "appstreamcli validate passes" 'appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null'

man_warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/ondaleum.1.gz" 2>&1 >/dev/null)
check "man -l renders the page without warnings" '[ -z "$man_warnings" ] || { echo "$man_warnings"; false; }'
# The options each text names: every -x and --word outside the prose.
options() { grep -oE '(^|[^a-zA-Z0-9-])--?[a-z][a-z0-9-]*' | grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u; }
from_help=$( { "$prefix/bin/ondaleum" --help; "$prefix/bin/ondaleum" analyze --help; "$prefix/bin/ondaleum" compare --help; } | options)
# The manual's option entries: the tags of its .TP paragraphs and its synopsis.
from_man=$(MANWIDTH=200 man -l "$prefix/share/man/man1/ondaleum.1.gz" 2>/dev/null | col -b |
  sed -n '/^SYNOPSIS/,/^DESCRIPTION/p; /^OPTIONS/,/^EXIT STATUS/{/^       -/p}' | options)
check "the manual documents exactly the options --help lists" \
  '[ "$from_help" = "$from_man" ] || { diff <(echo "$from_help") <(echo "$from_man"); false; }'

check "the installed ondaleum --version" '[ "$("$prefix/bin/ondaleum" --version)" = "Ondaleum $("$build/src/ondaleum" --version | cut -d" " -f2)" ]'
# The window module is found under lib/ondaleum: without a display it is the
# module that says so.
set +e
msg=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/ondaleum" 2>&1 >/dev/null); code=$?
set -e
check "the installed executable loads its window module (${msg})" '[ "$code" -eq 101 ] && [[ "$msg" == *"no display"* ]]'

echo "# pass $pass, fail $fail"
[ "$fail" -eq 0 ]
