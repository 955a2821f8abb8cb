#!/usr/bin/env bash
# Builds the wave-file fuzz target with clang's libFuzzer and the address and
# undefined-behaviour sanitizers, and runs it for SECONDS (default 600).
#   scripts/fuzz.sh [SECONDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
out=$top/build-fuzz
mkdir -p "$out/corpus"
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "clang++ is needed: apt-get install -y clang"
  exit 1
fi
"$clang" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$top" -o "$out/wave_load_fuzz" \
  "$top/fuzz/wave_load_fuzz.cpp" "$top/warning/sound_engine.cpp" \
  "$top"/platform/linux/{sim_paths,sound_files,stored_files,sound_device,riff_file}.cpp
# Seed the corpus with the panel's own sounds when they have been built.
[ -d "$top/build/sim-root/Sound" ] && cp -n "$top"/build/sim-root/Sound/*.wav "$out/corpus/" 2>/dev/null || true
exec "$out/wave_load_fuzz" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$out/corpus"
