#!/usr/bin/env bash
# The real window under Xvfb, as the window manager and the user's file
# chooser see it: its title, its minimum size, that it shows the page, and a
# file picked through the web view's own GTK file chooser plays (heard on a
# PulseAudio null sink). A WebDriver session cannot reach that chooser; what
# acts on the page is in the *.test.mjs beside this script. Also: without a
# display the program says why and exits 101.
set -euo pipefail
exe=${1:?usage: run.sh path/to/ondaleum}
source "$(dirname "$0")/session.sh"

# 1. No display.
set +e
msg=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" 2>&1 >/dev/null); code=$?
set -e
check "without a display: exit 101" '[ "$code" -eq 101 ]'
check "without a display: says why" '[[ "$msg" == "Could not start Ondaleum"* ]]'

# 2. The window under a bare Xvfb (no window manager).
start_display
start_sound
open_window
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

  # Picks a file through the chooser the page opens from "Upload audio",
  # plays it, and measures the loudest sample reaching the null sink. The
  # positions are those of the buttons at 1440 x 960.
  heard() {
    xdotool mousemove --window "$win" 1166 123 click 1
    local fc=""
    for _ in $(seq 50); do
      fc=$(xdotool search --onlyvisible --name '^Select File$' 2>/dev/null | head -1 || true)
      [ -n "$fc" ] && break
      sleep 0.1
    done
    [ -n "$fc" ] || { echo 0; return; }
    xdotool windowfocus "$fc" 2>/dev/null; sleep 0.3
    xdotool key ctrl+l 2>/dev/null; sleep 0.3
    xdotool type --delay 5 "$1" 2>/dev/null; sleep 0.3
    xdotool key Return 2>/dev/null
    sleep 4  # the chooser closes and the file decodes
    # Listen from before the press, so a short file is heard whole.
    timeout 2.5 parec -d null.monitor --format=s16le --rate=44100 --channels=1 >"$out/rec.raw" 2>/dev/null &
    local rec=$!
    sleep 0.2
    xdotool mousemove --window "$win" 378 773 click 1
    wait "$rec" || true
    xdotool mousemove --window "$win" 378 773 click 1  # pause (or play again, if it ended)
    sleep 0.3
    node -e 'const b=require("fs").readFileSync(process.argv[1]);let m=0;for(let i=0;i+1<b.length;i+=2)m=Math.max(m,Math.abs(b.readInt16LE(i)));console.log(m)' "$out/rec.raw"
  }
  if pactl info >/dev/null 2>&1; then
    node -e '
      const rate=44100,n=rate*3,b=Buffer.alloc(44+2*n);
      b.write("RIFF",0);b.writeUInt32LE(36+2*n,4);b.write("WAVEfmt ",8);b.writeUInt32LE(16,16);b.writeUInt16LE(1,20);
      b.writeUInt16LE(1,22);b.writeUInt32LE(rate,24);b.writeUInt32LE(rate*2,28);b.writeUInt16LE(2,32);b.writeUInt16LE(16,34);
      b.write("data",36);b.writeUInt32LE(2*n,40);
      for(let i=0;i<n;i++)b.writeInt16LE(Math.round(12000*Math.sin(2*Math.PI*440*i/rate)),44+2*i);
      require("fs").writeFileSync(process.argv[1],b)' "$out/tone.wav"
    peak=$(heard "$out/tone.wav")
    check "a WAV picked through the file chooser plays (peak ${peak:-0} on the sink)" '[ "${peak:-0}" -gt 1000 ]'
  else
    fail=$((fail+1)); echo "not ok - no PulseAudio server for the sound checks"
  fi
fi
echo "desktop: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
