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

# Seconds taken by a command, its output dropped.
seconds() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" > /dev/null 2>&1
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", (b - a) / 1e9 }'
}
div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }
best() { printf '%s\n' "$@" | sort -n | head -1; }

analyze=() spectrogram=() stats=() startup=()
for ((r = 0; r < rounds; r++)); do
  startup+=("$(seconds "$exe" analyze --version)")
  analyze+=("$(seconds "$exe" analyze a.wav)")
  spectrogram+=("$(seconds sox a.wav -n spectrogram -x 8192 -y 257 -o spec.png)")
  stats+=("$(seconds sox a.wav -n stats)")
done
a=$(best "${analyze[@]}") s=$(best "${spectrogram[@]}") t=$(best "${stats[@]}") v=$(best "${startup[@]}")
echo "600 s, 48 kHz stereo WAV, best of $rounds alternating rounds (whole processes):"
printf '  ondaleum analyze FILE                          %6.3f s  (of which starting the program: %.3f s)\n' "$a" "$v"
printf '  sox FILE -n spectrogram -x 8192 -y 257         %6.3f s  analyze/spectrogram = %.2f (target <= 0.5)\n' \
  "$s" "$(div "$a" "$s")"
printf '  sox FILE -n stats                              %6.3f s  analyze/stats       = %.2f (target <= 1.5)\n' \
  "$t" "$(div "$a" "$t")"

single=() pair=()
for ((r = 0; r < rounds; r++)); do
  single+=("$(seconds "$exe" analyze -j 1 f1.wav)")
  pair+=("$(seconds "$exe" analyze -j 2 f1.wav f2.wav f3.wav f4.wav f5.wav f6.wav f7.wav f8.wav)")
done
one=$(best "${single[@]}") eight=$(best "${pair[@]}")
ideal=$(div "$(div "$one" 0.25)" 1)
printf '  ondaleum analyze -j 2, eight files             %6.3f s  against 8 x %.3f s / 2 = %.3f s: %.2f (target <= 1.2)\n' \
  "$eight" "$one" "$ideal" "$(div "$eight" "$ideal")"
echo "  ($(nproc) cores)"
