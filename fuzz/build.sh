#!/bin/sh
# Builds the libFuzzer targets with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang only; not part of the normal build).
# How to run them, what each checks, and the one leak suppression: fuzz/README.md.
#
#   fuzz/build.sh [out-dir]             build into out-dir (default /tmp/ondaleum-fuzz)
#   <out-dir>/rate_of_fuzz <out-dir>/corpus-rate_of -max_total_time=300
#   <out-dir>/integrity_fuzz <out-dir>/corpus-integrity -max_total_time=300
#   <out-dir>/http_head_fuzz <out-dir>/corpus-http_head -max_total_time=600
#   <out-dir>/scan_fuzz <out-dir>/corpus-scan -max_total_time=600 -max_len=65536
#   <out-dir>/decode_fuzz <out-dir>/corpus-decode -max_total_time=600 -max_len=65536
#   <out-dir>/scala_fuzz <out-dir>/corpus-scala -max_total_time=600 -dict=<root>/fuzz/scala.dict
#   <out-dir>/side_fuzz <out-dir>/corpus-side -max_total_time=600
#
# decode_fuzz links the system's libsndfile (libsndfile1-dev), which is not
# instrumented: it finds faults in our reading of it, and crashes inside it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/ondaleum-fuzz}
mkdir -p "$out/corpus-rate_of" "$out/corpus-integrity" "$out/corpus-http_head" "$out/corpus-scan" "$out/corpus-decode"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -I$root"
clang++ $flags "$root/fuzz/rate_of_fuzz.cpp" "$root/core/rate_of.cpp" "$root/core/flac_frames.cpp" "$root/core/ogg_pages.cpp" -o "$out/rate_of_fuzz"
clang++ $flags "$root/fuzz/integrity_fuzz.cpp" "$root/core/integrity.cpp" "$root/core/format.cpp" -o "$out/integrity_fuzz"

# The server's head parser and host check; the answer needs the responder,
# which needs the policy, hashing and the asset table's decompression.
clang++ $flags "$root/fuzz/http_head_fuzz.cpp" "$root/shell/http_request.cpp" "$root/shell/responder.cpp" \
  "$root/shell/policy.cpp" "$root/shell/sha256.cpp" "$root/shell/asset_table.cpp" "$root/shell/brotli_codec.cpp" \
  $(pkg-config --libs libbrotlienc libbrotlidec) -lpthread -o "$out/http_head_fuzz"

# The whole-track scan with every numeric source it uses (the portable
# transform; the AVX2 one is tested to give the same bits).
core="$root/core/interval.cpp $root/core/consonance.cpp $root/core/integrity.cpp $root/core/format.cpp $root/core/json_text.cpp"
vibe="$root/vibe/features.cpp $root/vibe/interpret.cpp $root/vibe/summary_json.cpp"
track="$root/track/fft.cpp $root/track/decibels.cpp $root/track/peaks.cpp $root/track/pitch_classes.cpp $root/track/row_map.cpp $root/track/frame_features.cpp $root/track/second_record.cpp $root/track/frame_profile.cpp $root/track/frames.cpp $root/track/sections.cpp $root/track/clip_runs.cpp $root/track/scan.cpp $root/track/insight.cpp $root/track/result_json.cpp"
clang++ $flags "$root/fuzz/scan_fuzz.cpp" $track $vibe $core -o "$out/scan_fuzz"

clang++ $flags "$root/fuzz/decode_fuzz.cpp" "$root/analyze/decode.cpp" "$root/analyze/threads.cpp" $(pkg-config --libs sndfile) -o "$out/decode_fuzz"

# Seeds: a WAV header with a chunk before "fmt ", a FLAC behind an ID3v2 tag
# with a footer, and a few samples with a flat run.
printf 'RIFF\0\0\0\0WAVEJUNK\3\0\0\0abc\0fmt \20\0\0\0\1\0\2\0\104\254\0\0\20\261\2\0\4\0\20\0' \
  > "$out/corpus-rate_of/wav"
printf 'ID3\4\0\20\0\0\0\2AB3DI\4\0\20\0\0\0\2fLaC\200\0\0\42\20\0\20\0\0\0\0\0\0\0\12\304\102\360' \
  > "$out/corpus-rate_of/flac"
printf '\201\0\200\377\377\377\1\2\3\200\200\177\0\0\0' > "$out/corpus-integrity/runs"
printf 'GET /guide.html?x=1 HTTP/1.1\r\nHost: localhost:8377\r\nContent-Length: 0\r\n' > "$out/corpus-http_head/get"
printf 'POST / HTTP/1.1\r\nHost: [::1]\r\nTransfer-Encoding: chunked\r\n' > "$out/corpus-http_head/post"
# A scan at 8000 Hz with the usual constants, of a byte-per-sample tone.
printf '\201\364\1\0\0\0\0\0\100\277\100\0\0\0\0\0\200\173\100\15\0\1\0\20\0\0\0\0\0\0\104\100\0\0\0\0\0\224\301\100\1\200\241\277\326\342\342\327\302\245\203\141\103\53\36\34\46\73\127\171\233\272\322\340\343\332\307\253\212\150\110\57\40\34\43\66\121\162\224\264\316\336\343\335\313\261\221\156\116\64\42\34\41\61\113\153\215\256\311\334\343\337\320\267\227' \
  > "$out/corpus-scan/tone"
# Long scan seeds, so the fuzzer starts from signals whose sample data does
# not just repeat a few bytes: the tone's header with four seconds of a
# chord, a clipped passage and silence, in bytes and (header byte 0 clear)
# in float32 samples.
head -c 41 "$out/corpus-scan/tone" | sed 's/^\o201\o364\o001/\o201\o320\o007/' > "$out/corpus-scan/long-bytes"
LC_ALL=C awk 'BEGIN { for (i = 0; i < 32000; i++) {
  s = 0; if (i < 12000) s = 40 * sin(i * 0.35) + 30 * sin(i * 0.52); else if (i < 20000) s = 300 * sin(i * 0.2)
  if (s > 127) s = 127; if (s < -127) s = -127; printf "%c", 128 + int(s) } }' \
  >> "$out/corpus-scan/long-bytes"
{ printf '\001'; tail -c +2 "$out/corpus-scan/tone" | head -c 40
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 4096; i++) printf "%c%c%c%c", 0, 0, 64 + i % 64, i < 2048 ? 62 : 190 }'
} > "$out/corpus-scan/long-floats"
cp "$out/corpus-rate_of/wav" "$out/corpus-rate_of/flac" "$out/corpus-decode/" 2>/dev/null || true
# Real files for the decoder: the test fixtures (MP3, Ogg Vorbis, FLAC);
# the FLAC's frames and the Ogg Vorbis file's pages for the finders too.
cp "$root"/tests/browser/fixtures/two-tones.* "$out/corpus-decode/"
cp "$root"/tests/browser/fixtures/two-tones.flac "$root"/tests/browser/fixtures/two-tones.ogg "$out/corpus-rate_of/"
# The Scala scale reader, seeded with the reader's table of good and bad files.
mkdir -p "$out/corpus-scala"
clang++ $flags "$root/fuzz/scala_fuzz.cpp" "$root/core/scala.cpp" "$root/core/interval.cpp" "$root/core/json_text.cpp" \
  -o "$out/scala_fuzz"
cp "$root"/core/tests/scala/*.scl "$out/corpus-scala/"
# A comparison side read back from its text; seeded with a small side of three seconds.
mkdir -p "$out/corpus-side"
compare="$root/compare/side.cpp $root/compare/correlate.cpp $root/compare/offset.cpp $root/compare/sections.cpp \
  $root/compare/differences.cpp $root/compare/summary.cpp $root/compare/comparison.cpp $root/compare/record_json.cpp \
  $root/compare/aligned_csv.cpp $root/track/report.cpp $root/track/readout.cpp $root/core/note_axis.cpp"
clang++ $flags "$root/fuzz/side_fuzz.cpp" $compare $track $vibe $core -o "$out/side_fuzz"
printf 'ondaleum-side 1\n{"file":"a.wav"}\na.wav\nMinor issues\nConsonant\nMinor issues\n6 3 -0.5 61.5 40 0 0.1\n1\nClipping\n4 1 1.5 3 12\n1\nA\n5 0 3 61.5 0 7\n3 60 61 63.5\n3 -20 -18.5 -19\n3 0 40 0\n4 -30 -22 -21 -60\n48 200 0 0 0 0 0 0 55 0 0 0 0 180 0 0 0 0 0 0 75 0 0 0 0 190 0 0 0 10 0 0 55 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n' \
  > "$out/corpus-side/three-seconds"
# The same with a frame step far finer than any scan's (found by the target: the overlap it asked for overflowed).
sed '7s/ 0.1$/ 1e-100/' "$out/corpus-side/three-seconds" > "$out/corpus-side/fine-step"
echo "built $out/{rate_of,integrity,http_head,scan,decode,scala,side}_fuzz"
