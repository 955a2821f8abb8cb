#!/usr/bin/env bash
# Every gauge module exports exactly Linkage and ImportTable.
set -eu
dir=$1
status=0
for module in Vintra_V2 Vintra.wiper QMRT_KX4_STBY_AI; do
  file="$dir/$module.so"
  if [ ! -f "$file" ]; then
    echo "missing $file"
    status=1
    continue
  fi
  symbols=$(nm -D --defined-only "$file" | awk '{print $3}' | sort | tr '\n' ' ')
  if [ "$symbols" != "ImportTable Linkage " ]; then
    echo "$module exports: $symbols"
    status=1
  fi
done
exit $status
