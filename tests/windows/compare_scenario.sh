#!/usr/bin/env bash
# Runs one scenario script on the Linux build and, under wine, on the shipped
# gauge files, each in a fresh copy of the test root, and compares the two
# traces byte for byte along with the exit status. An empty trace fails: a
# 32-bit program that wine cannot start exits 0 without a word.
# Usage: compare_scenario.sh LINUX_BUILD WINDOWS_BUILD SCENARIO WORK_DIR
set -eu
linux=$1
windows=$2
scenario=$3
work=$4
source_root=$(cd "$(dirname "$0")/../root" && pwd)
rm -rf "$work"
for side in linux windows; do
  mkdir -p "$work/$side"
  cp -r "$source_root/." "$work/$side/"
  "$linux/bin/make_sounds" "$work/$side" >/dev/null
done
set +e
"$linux/bin/panelhost" --modules "$linux/modules" --root "$work/linux" script "$scenario" \
  >"$work/linux.trace" 2>"$work/linux.err"
linux_status=$?
wine "$windows/bin/panelhost.exe" --modules "$windows/modules" --root "$work/windows" \
  script "$scenario" >"$work/windows.trace" 2>"$work/windows.err"
windows_status=$?
set -e
if [ ! -s "$work/windows.trace" ]; then
  echo "no trace from the Windows host (status $windows_status):"
  cat "$work/windows.err"
  exit 1
fi
if ! cmp "$work/linux.trace" "$work/windows.trace"; then
  diff "$work/linux.trace" "$work/windows.trace" | head -20
  exit 1
fi
if [ $linux_status -ne $windows_status ]; then
  echo "exit status $linux_status on Linux, $windows_status on Windows"
  exit 1
fi
echo "same trace, $(wc -l <"$work/linux.trace") records, status $linux_status"
