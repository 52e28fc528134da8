#!/usr/bin/env bash
# The live input in the real window under Xvfb, with a PulseAudio server of
# the test's own whose default capture source is made from a null sink's
# monitor, so a tone played into the sink with paplay is what the window
# hears. Choosing "Live input" must ask in the shell's dialog; a refusal opens
# no stream and asks again next time; a grant opens one recording stream and
# the readouts change when the tone plays; leaving the source closes the
# stream at once.
#
# The positions are those of the page's controls at 1440 x 960; screenshots
# land in $ONDALEUM_SHOT_DIR when it is set.
set -euo pipefail
exe=${1:?usage: live_input.sh path/to/ondaleum}
source "$(dirname "$0")/session.sh"
shots=${ONDALEUM_SHOT_DIR:-$out}

start_display
start_sound
if ! pactl info >/dev/null 2>&1; then
  echo "not ok - no PulseAudio server"; exit 1
fi
# A sink's monitor is not offered as a capture device; a source made from it is.
pactl load-module module-remap-source master=null.monitor source_name=mic >/dev/null
pactl set-default-source mic
pactl set-default-sink null

open_window
[ -n "$win" ] || { echo "not ok - the window did not open"; exit 1; }
xdotool windowsize "$win" 1440 960
sleep 6

shot() { import -display "$display" -window "$win" "$shots/$1.png" 2>/dev/null; }
# Clients recording from the capture source, as the sound server sees them
# (the remapped source itself reads the monitor through a module stream).
streams() { pactl list short source-outputs >"$out/streams"; [ -n "${LIVE_DEBUG:-}" ] && cat "$out/streams" >&2; grep -c protocol-native "$out/streams" || true; }
dialog() {
  local d=""
  for _ in $(seq 50); do
    d=$(xdotool search --onlyvisible --name '^Microphone access$' 2>/dev/null | head -1 || true)
    [ -n "$d" ] && break
    sleep 0.1
  done
  echo "$d"
}
answer() {  # answer DIALOG KEY: "alt+a" allows, "Escape" refuses
  # No window manager here: the dialog gets the keyboard focus from us.
  xdotool windowfocus "$1" 2>/dev/null || true
  sleep 0.3
  xdotool key "$2" 2>/dev/null || true
  sleep 1
}
live() { xdotool mousemove --window "$win" 275 773 click 1; }
intervalLab() { xdotool mousemove --window "$win" 185 773 click 1; }

# A refusal opens nothing, and the next choice asks again.
live
d=$(dialog)
check "choosing Live input asks in the shell's dialog" '[ -n "$d" ]'
if [ -n "$d" ]; then
  import -display "$display" -window "$d" "$shots/dialog.png" 2>/dev/null || true
  answer "$d" Escape
fi
sleep 1
shot refused
check "a refusal opens no recording stream" '[ "$(streams)" -eq 0 ]'

live
d=$(dialog)
check "after a refusal, choosing Live input asks once more" '[ -n "$d" ]'
[ -n "$d" ] && answer "$d" alt+a
sleep 1
check "a grant opens one recording stream" '[ "$(streams)" -eq 1 ]'
shot silent
node -e '
  const rate=44100,n=rate*6,b=Buffer.alloc(44+2*n);
  b.write("RIFF",0);b.writeUInt32LE(36+2*n,4);b.write("WAVEfmt ",8);b.writeUInt32LE(16,16);b.writeUInt16LE(1,20);
  b.writeUInt16LE(1,22);b.writeUInt32LE(rate,24);b.writeUInt32LE(rate*2,28);b.writeUInt16LE(2,32);b.writeUInt16LE(16,34);
  b.write("data",36);b.writeUInt32LE(2*n,40);
  for(let i=0;i<n;i++)b.writeInt16LE(Math.round(12000*Math.sin(2*Math.PI*440*i/rate)),44+2*i);
  require("fs").writeFileSync(process.argv[1],b)' "$out/tone.wav"
paplay -d null "$out/tone.wav" &
tone=$!
sleep 3
shot hearing
# The insight card's readouts (right column) go from dashes to the tone's values.
crop() { convert "$shots/$1.png" -crop 340x110+1060+760 +repage "$out/$1-readouts.png"; }
crop silent; crop hearing
diff=$(compare -metric AE "$out/silent-readouts.png" "$out/hearing-readouts.png" null: 2>&1 || true)
check "the readouts follow the tone (${diff} pixels changed)" '[ "${diff%%.*}" -gt 200 ] 2>/dev/null'
wait "$tone" || true

# A second choice in the same run is not asked again.
intervalLab
sleep 0.5
check "leaving the source closes the stream at once" '[ "$(streams)" -eq 0 ]'
live
sleep 1.5
d=$(xdotool search --onlyvisible --name '^Microphone access$' 2>/dev/null | head -1 || true)
check "the grant is remembered for the run" '[ -z "$d" ] && [ "$(streams)" -eq 1 ]'
intervalLab
echo "desktop live input: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
