#!/usr/bin/env bash
# Figures for `ondaleum analyze`, the whole process, against SoX on the same
# file: a 600 s 48 kHz stereo WAV, in alternating rounds (each command once
# per round, the better of the rounds kept), then -j 2 over eight such files
# against eight single runs. Prints figures; never fails on a time.
#
#   bench/analyze_bench.sh [build-dir] [rounds]
#
# Needs `sox` (Debian's sox package), which the project itself does not use:
# install it for the benchmark only (apt-get install sox).
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
exe=$(cd "$build" && pwd)/src/ondaleum
command -v sox >/dev/null || { echo "needs sox: apt-get install sox" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Music-like material: two gliding tones and a little noise, 16-bit.
sox -n -r 48000 -b 16 -c 2 a.wav synth 600 sine 220:880 sine 330:660 pinknoise gain -9
for i in 1 2 3 4 5 6 7 8; do cp a.wav "f$i.wav"; done
cat f*.wav > /dev/null  # in the page cache, as after a first run
load=$(cut -d" " -f1-3 /proc/loadavg)

# "wall cpu": seconds a command took, and the processor time (user + system)
# it used, its output dropped. The processor time is the steadier figure on a
# machine shared with other work.
seconds() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" > /dev/null 2>&1
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time"
}
div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }
best() { printf '%s\n' "$@" | sort -n | head -1; }
# The better of the rounds, by wall time (field 1) or processor time (2).
bestOf() { local f=$1; shift; printf '%s\n' "$@" | awk -v f="$f" '{ print $f }' | sort -n | head -1; }

analyze=() spectrogram=() stats=() startup=()
for ((r = 0; r < rounds; r++)); do
  startup+=("$(seconds "$exe" analyze --version)")
  analyze+=("$(seconds "$exe" analyze a.wav)")
  spectrogram+=("$(seconds sox a.wav -n spectrogram -x 8192 -y 257 -o spec.png)")
  stats+=("$(seconds sox a.wav -n stats)")
done
echo "600 s, 48 kHz stereo WAV, best of $rounds alternating rounds (whole processes; wall time, then processor time):"
for f in 1 2; do
  a=$(bestOf $f "${analyze[@]}") s=$(bestOf $f "${spectrogram[@]}") t=$(bestOf $f "${stats[@]}")
  v=$(bestOf $f "${startup[@]}")
  [ $f = 1 ] && what=wall || what=cpu
  printf '  %-4s ondaleum analyze FILE                     %6.3f s  (starting the program alone: %.3f s)\n' "$what" "$a" "$v"
  printf '  %-4s sox FILE -n spectrogram -x 8192 -y 257    %6.3f s  analyze/spectrogram = %.2f (target <= 0.5)\n' \
    "$what" "$s" "$(div "$a" "$s")"
  printf '  %-4s sox FILE -n stats                         %6.3f s  analyze/stats       = %.2f (target <= 1.5)\n' \
    "$what" "$t" "$(div "$a" "$t")"
done

single=() pair=()
for ((r = 0; r < rounds; r++)); do
  single+=("$(seconds "$exe" analyze -j 1 f1.wav)")
  pair+=("$(seconds "$exe" analyze -j 2 f1.wav f2.wav f3.wav f4.wav f5.wav f6.wav f7.wav f8.wav)")
done
one=$(bestOf 1 "${single[@]}") eight=$(bestOf 1 "${pair[@]}")
ideal=$(div "$one" 0.25)
printf '  wall ondaleum analyze -j 2, eight files        %6.3f s  against 8 x %.3f s / 2 = %.3f s: %.2f (target <= 1.2)\n' \
  "$eight" "$one" "$ideal" "$(div "$eight" "$ideal")"
echo "  ($(nproc) cores; load average before: $load)"
