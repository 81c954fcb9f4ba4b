#!/usr/bin/env bash
# Builds the libFuzzer target of the data table reader with clang-14 and prepares a seed corpus.
# Not part of the normal build.
#
#   fuzz/build.sh [OUT_DIR]            default OUT_DIR: /tmp/pomelade-fuzz
#   OUT_DIR/table_reader_fuzz -max_total_time=60 OUT_DIR/corpus
#
# Seeds come from a built data table file: $POMELADE_CONFIG, or build/assets/Config.bytes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/pomelade-fuzz}
cxx=${CXX:-clang++-14}
config=${POMELADE_CONFIG:-$root/build/assets/Config.bytes}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz/build.sh: $cxx not found (set CXX to a clang with libFuzzer)" >&2
  exit 1
fi

mkdir -p "$out/corpus"
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$root/fuzz/table_reader_fuzz.cpp" \
  "$root/game/data/Table.cpp" "$root/game/data/TableReader.cpp" "$root/game/data/TableWriter.cpp" \
  -lcrypto -o "$out/table_reader_fuzz"

# The first byte of a seed picks the mode (see table_reader_fuzz.cpp): 0 a file, 1 a body.
printf '\x00' > "$out/corpus/empty-file"
printf '\x01' > "$out/corpus/empty-body"
if [[ -f "$config" ]]; then
  { printf '\x00'; cat "$config"; } > "$out/corpus/shipped-file"
  # The body alone: skip the header (6 + 4 + 36 + 36 bytes for the magic, version, build id, checksum).
  { printf '\x01'; tail -c +83 "$config" | head -c 4000; } > "$out/corpus/shipped-body-start"
else
  echo "fuzz/build.sh: no $config; the corpus has only the empty seeds" >&2
fi
echo "built $out/table_reader_fuzz; run: $out/table_reader_fuzz -max_total_time=60 $out/corpus"
