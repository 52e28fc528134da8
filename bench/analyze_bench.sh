#!/usr/bin/env bash
# Figures for `ondaleum analyze`, the whole process, against SoX on the same
# file: a 600 s 48 kHz stereo WAV, in alternating rounds (each command once
# per round, the better of the rounds kept), then -j 2 over eight such files
# against eight single runs, then a three-hour 44.1 kHz stereo WAV (its
# sections and the memory it took). Peak resident memory is the kernel's
# accounting through /usr/bin/time. Prints figures; never fails on a time.
#
#   bench/analyze_bench.sh [build-dir] [rounds] [long-seconds]
#
# long-seconds: the long file's length (10800 by default; 0 leaves it out).
# ONDALEUM_BEFORE=path/to/another/ondaleum adds that program's figures to
# the same rounds, for a before-and-after taken side by side.
# Needs `sox` (Debian's sox package), which the project itself does not use:
# install it for the benchmark only (apt-get install sox).
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
long=${3:-10800}
exe=$(cd "$build" && pwd)/src/ondaleum
before=${ONDALEUM_BEFORE:+$(realpath "$ONDALEUM_BEFORE")}
command -v sox >/dev/null || { echo "needs sox: apt-get install sox" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Music-like material: two gliding tones and a little noise, 16-bit.
sox -R -n -r 48000 -b 16 -c 2 a.wav synth 600 sine 220:880 sine 330:660 pinknoise gain -9
for i in 1 2 3 4 5 6 7 8; do cp a.wav "f$i.wav"; done
cat f*.wav > /dev/null  # in the page cache, as after a first run
load=$(cut -d" " -f1-3 /proc/loadavg)

# "wall cpu rss": seconds a command took, the processor time (user +
# system) it used and its peak resident memory in MB, its output dropped.
# The processor time is the steadier figure on a machine shared with other
# work.
seconds() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" > /dev/null 2>&1
  awk '{ printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$work/time"
}
div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }
# The machine's load beside every figure: other work on the cores makes
# wall times meaningless (the processor times hold up better).
loads=()
noteLoad() { loads+=("$(cut -d" " -f1 /proc/loadavg)"); }
loadRange() {
  printf '%s\n' "${loads[@]}" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "load %s-%s", lo, hi }'
  loads=()
}
# The better of the rounds, by wall time (field 1) or processor time (2),
# or the largest peak memory (3).
bestOf() { local f=$1; shift; printf '%s\n' "$@" | awk -v f="$f" '{ print $f }' | sort -n | head -1; }
mostOf() { local f=$1; shift; printf '%s\n' "$@" | awk -v f="$f" '{ print $f }' | sort -n | tail -1; }

analyze=() one=() stats=() spectrogram=() startup=() oldAnalyze=() oldOne=()
for ((r = 0; r < rounds; r++)); do
  noteLoad
  startup+=("$(seconds "$exe" analyze --version)")
  analyze+=("$(seconds "$exe" analyze a.wav)")
  one+=("$(seconds "$exe" analyze -j 1 a.wav)")
  if [ -n "$before" ]; then
    oldAnalyze+=("$(seconds "$before" analyze a.wav)")
    oldOne+=("$(seconds "$before" analyze -j 1 a.wav)")
  fi
  stats+=("$(seconds sox a.wav -n stats)")
  spectrogram+=("$(seconds sox a.wav -n spectrogram -x 8192 -y 257 -o spec.png)")
done
noteLoad
echo "600 s, 48 kHz stereo 16-bit WAV, best of $rounds alternating rounds (whole processes; wall time, then processor time; $(loadRange)):"
for f in 1 2; do
  a=$(bestOf $f "${analyze[@]}") j=$(bestOf $f "${one[@]}") t=$(bestOf $f "${stats[@]}")
  s=$(bestOf $f "${spectrogram[@]}") v=$(bestOf $f "${startup[@]}")
  [ $f = 1 ] && what=wall || what=cpu
  printf '  %-4s sox FILE -n stats                         %6.3f s\n' "$what" "$t"
  printf '  %-4s ondaleum analyze FILE (%s threads)          %6.3f s  analyze/stats       = %s (target <= 0.6 wall)\n' \
    "$what" "$(nproc)" "$a" "$(div "$a" "$t")"
  printf '  %-4s ondaleum analyze -j 1 FILE                %6.3f s  analyze/stats       = %s (target <= 1.0 wall)\n' \
    "$what" "$j" "$(div "$j" "$t")"
  printf '  %-4s sox FILE -n spectrogram -x 8192 -y 257    %6.3f s  analyze/spectrogram = %s\n' \
    "$what" "$s" "$(div "$a" "$s")"
  if [ -n "$before" ]; then
    printf '  %-4s before: ondaleum analyze FILE            %6.3f s  analyze/stats       = %s\n' \
      "$what" "$(bestOf $f "${oldAnalyze[@]}")" "$(div "$(bestOf $f "${oldAnalyze[@]}")" "$t")"
    printf '  %-4s before: ondaleum analyze -j 1 FILE       %6.3f s  analyze/stats       = %s\n' \
      "$what" "$(bestOf $f "${oldOne[@]}")" "$(div "$(bestOf $f "${oldOne[@]}")" "$t")"
  fi
  printf '  %-4s (starting the program alone: %.3f s)\n' "$what" "$v"
done
printf '  peak resident memory: ondaleum analyze %s MB, -j 1 %s MB (target <= 64); sox stats %s MB, spectrogram %s MB\n' \
  "$(mostOf 3 "${analyze[@]}")" "$(mostOf 3 "${one[@]}")" "$(mostOf 3 "${stats[@]}")" "$(mostOf 3 "${spectrogram[@]}")"

single=() pair=()
for ((r = 0; r < rounds; r++)); do
  noteLoad
  single+=("$(seconds "$exe" analyze -j 1 f1.wav)")
  pair+=("$(seconds "$exe" analyze -j 2 f1.wav f2.wav f3.wav f4.wav f5.wav f6.wav f7.wav f8.wav)")
done
one=$(bestOf 1 "${single[@]}") eight=$(bestOf 1 "${pair[@]}")
ideal=$(awk -v a="$one" 'BEGIN { printf "%.3f\n", a * 8 / 2 }')
noteLoad
printf '  wall ondaleum analyze -j 2, eight files        %6.3f s  against 8 x %.3f s / 2 = %.3f s: %s (target <= 1.1; %s)\n' \
  "$eight" "$one" "$ideal" "$(div "$eight" "$ideal")" "$(loadRange)"
printf '  peak resident memory of -j 2 over eight files: %s MB\n' "$(mostOf 3 "${pair[@]}")"
echo "  ($(nproc) cores; load average before: $load, after: $(cut -d" " -f1-3 /proc/loadavg))"

if [ "$long" -gt 0 ]; then
  rm -f f*.wav
  sox -R -n -r 44100 -b 16 -c 2 long.wav synth "$long" sine 220:880 sine 330:660 pinknoise gain -9 2>/dev/null
  load=$(cut -d" " -f1-3 /proc/loadavg)
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$exe" analyze long.wav > long.jsonl 2> /dev/null
  read -r wall user sys rss < "$work/time"
  stats=$(seconds sox long.wav -n stats)
  node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const mmss = (s) => `${Math.floor(s / 3600)}:${String(Math.floor(s / 60) % 60).padStart(2, "0")}:${String(Math.floor(s % 60)).padStart(2, "0")}`;
    console.log(`${process.argv[2]} s, 44.1 kHz stereo 16-bit WAV (${(require("fs").statSync(process.argv[3]).size / 2 ** 30).toFixed(2)} GiB): ` +
      `duration ${r.duration} s, ${r.seconds.T} seconds, integrity ${r.integrity.level}, ${r.sections.length} sections:`);
    for (const s of r.sections) console.log(`    ${s.letter}  ${mmss(s.start)}–${mmss(s.end)}  ${s.band}  ${s.notes}`);
  ' long.jsonl "$long" long.wav
  awk -v w="$wall" -v u="$user" -v s="$sys" -v m="$rss" -v t="$stats" 'BEGIN {
    split(t, x, " ");
    printf "  ondaleum analyze: %.2f s wall, %.2f s processor, peak resident memory %.1f MB (target <= 64)\n", w, u + s, m / 1024;
    printf "  sox FILE -n stats: %.2f s wall, %.2f s processor, %.1f MB\n", x[1], x[2], x[3] }'
  echo "  (load average before: $load, after: $(cut -d" " -f1-3 /proc/loadavg))"
fi
