#!/usr/bin/env bash
# The real window under Xvfb: its title, its minimum size, and that it shows
# the page. Also: without a display the program says why and exits 101.
set -euo pipefail
exe=${1:?usage: run.sh path/to/ondaleum}
out=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$out"' EXIT
pass=0; fail=0
check() { if eval "$2"; then pass=$((pass+1)); echo "ok - $1"; else fail=$((fail+1)); echo "not ok - $1"; fi; }

# 1. No display.
set +e
msg=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" 2>&1 >/dev/null); code=$?
set -e
check "without a display: exit 101" '[ "$code" -eq 101 ]'
check "without a display: says why" '[[ "$msg" == "Could not start Ondaleum"* ]]'

# 2. The window under a bare Xvfb (no window manager).
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
export HOME=$out XDG_RUNTIME_DIR=$out
# No GPU here: WebKit draws in software.
export WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
dbus-run-session -- "$exe" >"$out/log" 2>&1 &
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^Ondaleum$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
check "a window titled Ondaleum opens" '[ -n "$win" ]'
if [ -n "$win" ]; then
  hints=$(xprop -id "$win" WM_NORMAL_HINTS)
  check "minimum size 800 x 640 is declared" 'grep -q "minimum size: 800 by 640" <<<"$hints"'
  xdotool windowsize "$win" 400 300 || true
  sleep 1
  geo=$(xdotool getwindowgeometry "$win")
  w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$geo")
  h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$geo")
  check "cannot be made smaller than 800 x 640 (got ${w}x${h})" '[ "$w" -ge 800 ] && [ "$h" -ge 640 ]'
  xdotool windowsize "$win" 1440 960 || true
  # Give the page time to load and draw, then look at it.
  sleep 6
  shot=${ONDALEUM_SCREENSHOT:-$out/window.png}
  import -display "$display" -window "$win" "$shot" 2>/dev/null || xwd -display "$display" -id "$win" -silent | convert xwd:- "$shot"
  # A blank window is a single colour; the page draws text and shapes.
  colours=$(convert "$shot" -format '%k' info: 2>/dev/null || echo 0)
  check "the window shows the page (${colours} colours)" '[ "${colours:-0}" -gt 50 ]'
fi
echo "desktop: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
