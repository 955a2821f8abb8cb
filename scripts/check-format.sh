#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as .clang-format says,
# with Debian's clang-format 14 (scripts/setup.sh installs it). Column-aligned
# record blocks are fenced with `// clang-format off` / `// clang-format on`.
# Lists the files that differ and fails; with --fix it formats them in place.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is missing; scripts/setup.sh installs it" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P 8 -I{} sh -c '"$0" --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' \
    "$format" {} | sort)
if [ ${#bad[@]} -ne 0 ]; then
  echo "check-format: not formatted (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
