#!/bin/sh
# Builds the libFuzzer targets with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang only; not part of the normal build).
#
#   fuzz/build.sh [out-dir]             build into out-dir (default /tmp/ondaleum-fuzz)
#   <out-dir>/rate_of_fuzz <out-dir>/corpus-rate_of -max_total_time=300
#   <out-dir>/integrity_fuzz <out-dir>/corpus-integrity -max_total_time=300
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/ondaleum-fuzz}
mkdir -p "$out/corpus-rate_of" "$out/corpus-integrity"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -I$root"
clang++ $flags "$root/fuzz/rate_of_fuzz.cpp" "$root/core/rate_of.cpp" -o "$out/rate_of_fuzz"
clang++ $flags "$root/fuzz/integrity_fuzz.cpp" "$root/core/integrity.cpp" "$root/core/format.cpp" -o "$out/integrity_fuzz"

# Seeds: a WAV header with a chunk before "fmt ", a FLAC behind an ID3v2 tag
# with a footer, and a few samples with a flat run.
printf 'RIFF\0\0\0\0WAVEJUNK\3\0\0\0abc\0fmt \20\0\0\0\1\0\2\0\104\254\0\0\20\261\2\0\4\0\20\0' \
  > "$out/corpus-rate_of/wav"
printf 'ID3\4\0\20\0\0\0\2AB3DI\4\0\20\0\0\0\2fLaC\200\0\0\42\20\0\20\0\0\0\0\0\0\0\12\304\102\360' \
  > "$out/corpus-rate_of/flac"
printf '\201\0\200\377\377\377\1\2\3\200\200\177\0\0\0' > "$out/corpus-integrity/runs"
echo "built $out/rate_of_fuzz and $out/integrity_fuzz"
