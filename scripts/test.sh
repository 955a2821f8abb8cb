#!/usr/bin/env bash
# Builds everything, checks the formatting of the sources and runs every test
# (unit tests and scenario scripts), builds Release once (without running
# it), then builds and runs the suite once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, built with clang so that every run checks the
# tree with a second compiler too (its warnings are errors as well). --quick
# skips the Release build and the sanitizer pass; --long adds the soak run of
# the whole panel (a million ticks) to the sanitizer pass.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
long=OFF
[ "${1:-}" = "--long" ] && long=ON

BUILD_DIR=$top/build "$top/scripts/build.sh"
"$top/scripts/check-format.sh"
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --timeout 120
# The live panel in a real browser.
"$top/scripts/web_test.sh" "$top/build"

# A Release build as well, built but not run (the suite ran above): the
# optimiser finds warnings of its own, and our builds treat them as errors.
if [ "${1:-}" != "--quick" ]; then
  BUILD_DIR=$top/build-release "$top/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DPANEL_BENCH=OFF
fi

if [ "${1:-}" != "--quick" ]; then
  BUILD_DIR=$top/build-sanitize "$top/scripts/build.sh" -DPANEL_SANITIZE=ON -DPANEL_BENCH=OFF \
    -DPANEL_LONG_TESTS=$long -DCMAKE_CXX_COMPILER=clang++-14
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$top/build-sanitize" -j "$jobs" --output-on-failure --timeout 300
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$top/tests/lsan_suppressions.txt "$top/scripts/web_test.sh" "$top/build-sanitize"
fi
