#!/usr/bin/env bash
# Builds everything and runs every test (unit tests and scenario scripts),
# then builds and runs the suite once more under AddressSanitizer and
# UndefinedBehaviorSanitizer. --quick skips the sanitizer pass.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

BUILD_DIR=$top/build "$top/scripts/build.sh"
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --timeout 120
# The live panel in a real browser.
"$top/scripts/web_test.sh" "$top/build"

if [ "${1:-}" != "--quick" ]; then
  BUILD_DIR=$top/build-sanitize "$top/scripts/build.sh" -DPANEL_SANITIZE=ON -DPANEL_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$top/build-sanitize" -j "$jobs" --output-on-failure --timeout 300
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$top/tests/lsan_suppressions.txt "$top/scripts/web_test.sh" "$top/build-sanitize"
fi
