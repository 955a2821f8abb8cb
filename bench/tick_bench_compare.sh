#!/usr/bin/env bash
# Ticks of the full panel, this tree beside an older one, in one run:
#
#   bench/tick_bench_compare.sh OLD_TREE OLD_BUILD [TICKS] [ROUNDS]
#
# OLD_TREE is a checkout of the older code and OLD_BUILD its build folder
# (built RelWithDebInfo, as ours). bench/tick_bench_spread.cpp is built
# against the older tree's headers and libraries; then the two programs run
# TICKS ticks each (default 1,000,000), one after the other, ROUNDS times
# (default 3), so that both see the same machine. Prints each round and, from
# the round with the lowest median of each side, the figures and their ratios,
# by the wall clock and by the thread's CPU clock (which leaves out the time
# slices of other programs on a shared machine), and the medians with the
# aircraft model off (the panel alone).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
old_tree=$(cd "$1" && pwd)
old_build=$(cd "$2" && pwd)
ticks=${3:-1000000}
rounds=${4:-3}
new_build=${BUILD_DIR:-$top/build}

new_bin=$new_build/bin/tick_bench_spread
[ -x "$new_bin" ] || { echo "build this tree first: $new_bin is missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
old_bin=$work/tick_bench_spread_old
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -g -I"$old_tree" "$top/bench/tick_bench_spread.cpp" -o "$old_bin" \
  -Wl,--start-group $(find "$old_build" -maxdepth 3 -name 'lib*.a' ! -name 'libwave_writer.a') \
  -Wl,--end-group -L"$old_build/lib" -lpanelplatform -Wl,-rpath,"$old_build/lib" \
  $(pkg-config --libs cairo) -ldl

run() {  # NAME BINARY MODULES [cpu]
  "$2" "$3" "$ticks" ${4:-} | awk -v side="$1" '{ printf "%s %s %s\n", side, $1, $2 }'
}

results=$work/results
: > "$results"
for round in $(seq "$rounds"); do
  run old "$old_bin" "$old_build/modules" | sed "s/^/$round /" >> "$results"
  run new "$new_bin" "$new_build/modules" | sed "s/^/$round /" >> "$results"
done
# Once more by the thread's CPU clock, for the spread without other programs,
# and once with the aircraft model off, for the panel alone.
cpu=$((rounds + 1))
run old "$old_bin" "$old_build/modules" cpu | sed "s/^/$cpu /" >> "$results"
run new "$new_bin" "$new_build/modules" cpu | sed "s/^/$cpu /" >> "$results"
panel=$((rounds + 2))
run old "$old_bin" "$old_build/modules" nomodel | sed "s/^/$panel /;s/ median_ns / panel_median_ns /" >> "$results"
run new "$new_bin" "$new_build/modules" nomodel | sed "s/^/$panel /;s/ median_ns / panel_median_ns /" >> "$results"

awk -v ticks="$ticks" '
  { v[$1, $2, $3] = $4; if ($3 == "median_ns" && $1 > rounds) rounds = $1 }
  END {
    printf "%-6s %-5s %10s %10s %10s %8s %8s %9s %7s %10s %10s\n", "round", "side", "median_ns",
           "p99_ns", "max_ns", "p99/med", "max/med", "over_20x", "allocs", "rss_100k", "rss_end"
    for (r = 1; r <= rounds; ++r) {
      for (s = 0; s < 2; ++s) {
        side = s ? "new" : "old"
        m = v[r, side, "median_ns"]
        printf "%-6d %-5s %10d %10d %10d %8.2f %8.1f %9d %7d %10d %10d\n", r, side, m,
               v[r, side, "p99_ns"], v[r, side, "max_ns"], v[r, side, "p99_ns"] / m,
               v[r, side, "max_ns"] / m, v[r, side, "over_20x_median"],
               v[r, side, "allocations"], v[r, side, "rss_100k_kb"], v[r, side, "rss_end_kb"]
        if (!(side in best) || m < v[best[side], side, "median_ns"]) best[side] = r
      }
    }
    o = best["old"]; n = best["new"]
    printf "\nover %d ticks, the round with the lowest median of each side:\n", ticks
    printf "  median: old %d ns, new %d ns, new/old %.2f (goal at most 0.40)\n",
           v[o, "old", "median_ns"], v[n, "new", "median_ns"],
           v[n, "new", "median_ns"] / v[o, "old", "median_ns"]
    printf "  new p99/median %.2f (goal at most 2), new max/median %.1f with %d ticks over 20x (goal none)\n",
           v[n, "new", "p99_ns"] / v[n, "new", "median_ns"],
           v[n, "new", "max_ns"] / v[n, "new", "median_ns"], v[n, "new", "over_20x_median"]
    printf "  involuntary context switches in that run: %d\n", v[n, "new", "involuntary_switches"]
    p = rounds + 2
    printf "  the aircraft model off (one more run each): median old %d ns, new %d ns, new/old %.2f\n",
           v[p, "old", "panel_median_ns"], v[p, "new", "panel_median_ns"],
           v[p, "new", "panel_median_ns"] / v[p, "old", "panel_median_ns"]
    c = rounds + 1
    printf "  by the thread CPU clock (one more run each; a reading costs %d ns): median old %d ns, new %d ns;\n",
           v[c, "new", "cpu_clock_ns"], v[c, "old", "cpu_median_ns"], v[c, "new", "cpu_median_ns"]
    printf "    new p99/median %.2f, max/median %.1f with %d ticks over 20x; old p99/median %.2f, max/median %.1f with %d over 20x\n",
           v[c, "new", "cpu_p99_ns"] / v[c, "new", "cpu_median_ns"],
           v[c, "new", "cpu_max_ns"] / v[c, "new", "cpu_median_ns"], v[c, "new", "cpu_over_20x_median"],
           v[c, "old", "cpu_p99_ns"] / v[c, "old", "cpu_median_ns"],
           v[c, "old", "cpu_max_ns"] / v[c, "old", "cpu_median_ns"], v[c, "old", "cpu_over_20x_median"]
  }' "$results"
