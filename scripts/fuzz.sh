#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-fuzz), seeds each one's corpus from
# the project's own files, runs them all side by side for SECONDS each
# (default 600) and prints the executions and findings of each.
#   scripts/fuzz.sh [SECONDS]
# Findings (crash-*, timeout-*, oom-*) and the grown corpora stay in
# build-fuzz/findings/TARGET and build-fuzz/corpus/TARGET.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/packages.sh"
seconds=${1:-600}
out=$top/build-fuzz

packages=(clang libclang-rt-14-dev)
need_debian_packages "${packages[@]}"
"$top/scripts/setup.sh"

CXX=clang++ cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_FUZZ=ON \
  -DPANEL_TESTS=OFF -DPANEL_BENCH=OFF >/dev/null
cmake --build "$out" -j 8 --target fuzz_targets make_sounds
"$out/bin/make_sounds" "$out/sim-root" >/dev/null

# Seeds: the panel's generated sounds and the tests' sound folder for the wave
# readers, the scenario scripts, the example panel, and stored files as the
# gauges write them; the live panel's corpus from fuzz/corpus.
seed() {
  local target=$1
  shift
  mkdir -p "$out/corpus/$target"
  for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$out/corpus/$target/"; done
  return 0
}
seed wave_load_fuzz "$out"/sim-root/Sound/*.wav "$top"/tests/root/Sound/*.wav
seed riff_read_fuzz "$out"/sim-root/Sound/*.wav
seed script_fuzz "$top"/tests/scenarios/*.scn "$top"/examples/*.scn
seed panel_config_fuzz "$top"/examples/*.cfg
# Two tiny pictures of our own for the BMP reader: 24 bits a pixel, and RLE8.
mkdir -p "$out/corpus/bmp_picture_fuzz"
printf '\x42\x4d\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x04\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00' \
  >"$out/corpus/bmp_picture_fuzz/seed_rgb24.bmp"
printf '\x42\x4d\x46\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x08\x00\x01\x00\x00\x00\x08\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\x02\x01\x00\x00\x02\x00\x00\x01' \
  >"$out/corpus/bmp_picture_fuzz/seed_rle8.bmp"
# The live panel's inputs are drawn from the bytes, not JSON themselves: its
# corpus is kept in the repository.
seed live_panel_fuzz "$top"/fuzz/corpus/live_panel_fuzz/*
for target in totalizer_file_fuzz toebrakes_file_fuzz; do
  mkdir -p "$out/corpus/$target"
  for value in 0.000000 0.800000 1234.500000 9999.800000 1.500000 12.5; do
    printf '%s' "$value" >"$out/corpus/$target/seed_$value"
  done
done

targets=(wave_load_fuzz riff_read_fuzz script_fuzz panel_config_fuzz bmp_picture_fuzz totalizer_file_fuzz
         toebrakes_file_fuzz live_panel_fuzz)
for target in "${targets[@]}"; do
  mkdir -p "$out/findings/$target"
  (cd "$out/findings/$target" &&
    "$out/bin/$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$target/" "$out/corpus/$target" >"$out/findings/$target.log" 2>&1) &
done
wait || true

status=0
printf '%-22s %14s %9s\n' target executions findings
for target in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$out/findings/$target.log" | tail -1)
  found=$(find "$out/findings/$target" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  printf '%-22s %14s %9s\n' "$target" "${runs:-?}" "$found"
  [ "$found" -eq 0 ] && [ -n "$runs" ] || status=1
done
exit $status
