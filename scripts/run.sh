#!/usr/bin/env bash
# Builds the panel and runs the example scenario on the example panel,
# printing its JSON Lines trace. Extra arguments go to `panelhost run`.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$top/build "$top/scripts/build.sh" >/dev/null
exec "$top/build/bin/panelhost" --root "$top/examples/root" run \
  --panel "$top/examples/panel.cfg" "$@" "$top/examples/engine_start.scn"
