#!/usr/bin/env bash
# The main job: builds what it needs (panelhost, the three modules, their
# bitmaps and the panel's sounds; no tests, no benchmarks), then runs the
# example scenario on the example panel, a cold and dark start of both
# engines on the aircraft model (examples/cold_start.scn). The trace (JSON
# Lines) goes to build/cold_start.jsonl, and with --stdout to standard output
# as well; pictures of the panel go into build/pictures (panel.png at the
# end, and those the scenario's render lines take on the way); the
# simulator's main folder, with the sounds and the gauges' stored files, is
# build/run-root. The build's progress and one last line (what ran, how many
# expectations held, where the trace and pictures are, the verdict) go to
# standard error. The exit status is panelhost's: 0 every expectation held,
# 1 one failed, 2 the panel or script is malformed, 3 a picture could not be
# written. Other arguments go to `panelhost run`.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
scenario=$top/examples/cold_start.scn
panel=$top/examples/panel.cfg
pictures=$build/pictures
trace=$build/cold_start.jsonl
here=$PWD
to_stdout=0
args=()
for a in "$@"; do
  if [ "$a" = --stdout ]; then to_stdout=1; else args+=("$a"); fi
done

# Build output to standard error, so that --stdout carries the trace alone.
{
  "$top/scripts/setup.sh"
  echo "run.sh: configuring and building the panel into $build"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target panelhost panel_sounds
} >&2

# The simulator's main folder of the main job: the panel's sounds, copied
# from the build's own folder of them (which the tests copy in turn, so it
# holds nothing but what the build wrote), and the gauges' stored files,
# kept from one run to the next.
root=$build/run-root
mkdir -p "$root" "$pictures"
rm -rf "$root/Sound"
cp -r "$build/sim-root/Sound" "$root/"
rm -f "$pictures"/*.png
cd "$pictures"
set +e
if [ "$to_stdout" = 1 ]; then
  "$build/bin/panelhost" --root "$root" run --panel "$panel" \
    --out "$pictures/panel.png" ${args[@]+"${args[@]}"} "$scenario" | tee "$trace"
  status=${PIPESTATUS[0]}
else
  "$build/bin/panelhost" --root "$root" run --panel "$panel" \
    --out "$pictures/panel.png" ${args[@]+"${args[@]}"} "$scenario" >"$trace"
  status=$?
fi
set -e

relative() { realpath --relative-base="$here" "$1"; }
expects=$(grep -c '^[[:space:]]*expect[[:space:]]' "$scenario" || true)
failed=$(grep -c '"type":"fail"' "$trace" || true)
shots=$(find "$pictures" -maxdepth 1 -name '*.png' | wc -l)
case $status in
  0) verdict="passed" ;;
  1) verdict="FAILED: $failed expectation(s) did not hold (the trace's \"fail\" records say which)" ;;
  2) verdict="FAILED: the panel or the script is malformed (see above)" ;;
  3) verdict="FAILED: a picture could not be written (see above)" ;;
  *) verdict="FAILED: panelhost ended with status $status" ;;
esac
if [ "$status" -le 1 ]; then held="$((expects - failed)) of $expects expectations held"; else held="not run to the end"; fi
where="trace in $(relative "$trace")"
[ "$to_stdout" = 1 ] && where="trace on standard output and in $(relative "$trace")"
echo "run.sh: $(relative "$scenario") on $(relative "$panel"): $held; $where, $shots pictures in $(relative "$pictures")/; $verdict" >&2
exit "$status"
