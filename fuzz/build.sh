#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and prepares their seed corpora.
# Not part of the normal build.
#
#   fuzz/build.sh [OUT_DIR]            default OUT_DIR: /tmp/pomelade-fuzz
#   OUT_DIR/table_reader_fuzz -max_total_time=60 OUT_DIR/corpus
#   OUT_DIR/rank_response_fuzz -max_total_time=60 OUT_DIR/rank-corpus     (leaderboard answers)
#   OUT_DIR/player_data_fuzz -max_total_time=60 OUT_DIR/player-corpus     (the stored "playerData")
#   OUT_DIR/template_fuzz -max_total_time=60 OUT_DIR/template-corpus  (window templates, built)
#   OUT_DIR/atlas_fuzz -max_total_time=60 OUT_DIR/atlas-corpus        (sprite atlas tables)
#   OUT_DIR/settings_fuzz -max_total_time=60 OUT_DIR/settings-corpus  (the settings file)
#   OUT_DIR/wav_fuzz -max_total_time=60 OUT_DIR/wav-corpus            (sound files)
#   OUT_DIR/rankd_request_fuzz -max_total_time=60 OUT_DIR/rankd-corpus    (requests to the service)
# The JSON targets run better with -dict=fuzz/rank_json.dict.
# The last four link the engine and game libraries, built here once with clang and coverage
# instrumentation in OUT_DIR/lib-build (a few minutes the first time; JOBS=N sets the jobs, 3).
# Their seeds come from the built resources: $POMELADE_ASSETS, or build/assets.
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

# The leaderboard answer mapper and the personal record reader need only their own sources.
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root")
"$cxx" "${flags[@]}" "$root/fuzz/rank_response_fuzz.cpp" \
  "$root/protocol/RankRecords.cpp" "$root/game/leaderboard/GameRank.cpp" -o "$out/rank_response_fuzz"
"$cxx" "${flags[@]}" "$root/fuzz/player_data_fuzz.cpp" \
  "$root/game/leaderboard/PlayerData.cpp" "$root/protocol/AsciiJsonWriter.cpp" "$root/engine/render/Utf8.cpp" -o "$out/player_data_fuzz"

# The service's request handling, over its SQLite store.
"$cxx" "${flags[@]}" "$root/fuzz/rankd_request_fuzz.cpp" \
  "$root/server/BoardCache.cpp" "$root/server/RankPage.cpp" "$root/server/RankPeriods.cpp" \
  "$root/server/RankService.cpp" "$root/server/SqliteRankStore.cpp" "$root/protocol/RankRecords.cpp" \
  "$root/engine/core/TimeText.cpp" \
  -lsqlite3 -o "$out/rankd_request_fuzz"
mkdir -p "$out/rankd-corpus"
printf '\x00{"UserID":"u","Username":"Zo\\u00EB","Score":120,"Country":"English"}' > "$out/rankd-corpus/post"
printf '\x00{"Country":"English","RankID":1}' > "$out/rankd-corpus/country"
printf '\x00{"RankID":5}' > "$out/rankd-corpus/all"
printf '\x01' > "$out/rankd-corpus/page"

# Rank seeds: the first byte is the board kind (see rank_response_fuzz.cpp).
mkdir -p "$out/rank-corpus" "$out/player-corpus"
printf '\x03{"Rank":[{"UserID":"a","Username":"A\\u00e9","Country":"English","Day_Score":"100"},null]}' > "$out/rank-corpus/daily"
printf '\x04{"Rank":[{"UserID":"a","Username":"A","Country":"Thai","Month_Score":"9","x":[1,{}]}]}' > "$out/rank-corpus/month"
printf '\x05{"Rank":[{"History_Score":"5000"}],"Total":1}' > "$out/rank-corpus/history"
printf '\x00{"Rank":{"UserID":"1","RankDay":"0","Score":"7"}}' > "$out/rank-corpus/personal"
printf '\x01{}' > "$out/rank-corpus/empty"
printf '\x03{"Rank":[{"Day_Score":100}]}' > "$out/rank-corpus/number"
printf '%s' '{"nextRefeshRankTime_Daily_Personal_UTC":"07/15/2024 15:00:00","nextRefeshRankTime_Month_Personal_UTC":"08/01/2024 15:00:00","rankData_Daily_Personal":["100","80"],"rankData_Month_Personal":["100","80"],"rankData_All_Personal":["250","100","80"]}' > "$out/player-corpus/example"
printf '%s' '{"rankData_All_Personal":["1","2","3","4","5","6","7","8","9","10","11","007",5]}' > "$out/player-corpus/long"
printf '' > "$out/player-corpus/empty"

# The loaders of the engine and the settings file: against the libraries built with clang.
assets=${POMELADE_ASSETS:-$root/build/assets}
cc=${CC:-clang-14}
# Without UBSan in the libraries: clang 14 cannot build the game's routines with all three
# ("Cannot represent a difference across sections"); the targets themselves keep it.
sanitize="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"
cmake -S "$root" -B "$out/lib-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_FLAGS="$sanitize" -DPOMELADE_TESTS=OFF -DPOMELADE_BENCH=OFF >/dev/null
cmake --build "$out/lib-build" -j "${JOBS:-3}" --target game >/dev/null
libs=("$out/lib-build/game/libgame.a" "$out/lib-build/engine/libengine.a"
      $(pkg-config --libs sdl2 SDL2_image SDL2_ttf SDL2_mixer libcurl openssl sqlite3 fontconfig) -lbox2d -lpthread)
for target in template atlas settings wav; do
  "$cxx" "${flags[@]}" $(pkg-config --cflags sdl2) "$root/fuzz/${target}_fuzz.cpp" "${libs[@]}" -o "$out/${target}_fuzz"
done

mkdir -p "$out/template-corpus" "$out/atlas-corpus" "$out/atlas-textures" "$out/settings-corpus" "$out/wav-corpus"
if [[ -d "$assets" ]]; then
  for f in "$assets"/UIPrefabs/*/*.json; do cp "$f" "$out/template-corpus/"; done
  # One small texture for every table: the tables are the input, their "texture" is always it.
  cp "$assets/Atlas/Effects.png" "$out/atlas-textures/Effects.png"
  for f in "$assets"/Atlas/*.json; do
    sed 's/"texture": *"[^"]*"/"texture": "Effects.png"/' "$f" > "$out/atlas-corpus/$(basename "$f")"
  done
  cp "$assets/settings.json" "$out/settings-corpus/"
  for f in "$assets"/Sounds/*.wav; do head -c 4096 "$f" > "$out/wav-corpus/$(basename "$f")"; done
else
  echo "fuzz/build.sh: no $assets; the loader corpora are empty" >&2
fi
printf '{}' > "$out/settings-corpus/empty"

echo "built $out/table_reader_fuzz, $out/rank_response_fuzz, $out/player_data_fuzz, $out/rankd_request_fuzz,"
echo "      $out/template_fuzz, $out/atlas_fuzz, $out/settings_fuzz, $out/wav_fuzz"
echo "run: $out/table_reader_fuzz -max_total_time=60 $out/corpus"
echo "     $out/rank_response_fuzz -max_total_time=60 $out/rank-corpus"
echo "     $out/player_data_fuzz -max_total_time=60 $out/player-corpus"
echo "     $out/rankd_request_fuzz -max_total_time=60 $out/rankd-corpus"
echo "     $out/template_fuzz -max_total_time=60 $out/template-corpus"
echo "     POMELADE_FUZZ_TEXTURES=$out/atlas-textures $out/atlas_fuzz -max_total_time=60 $out/atlas-corpus"
echo "     $out/settings_fuzz -max_total_time=60 $out/settings-corpus"
echo "     $out/wav_fuzz -max_total_time=60 $out/wav-corpus"
