#!/usr/bin/env bash
# Builds the panel and runs the example scenario on the example panel, a cold
# and dark start of both engines on the aircraft model (examples/cold_start.scn),
# printing its JSON Lines trace, and writes pictures of the panel into
# build/pictures: panel.png at the end, and those the scenario's render lines
# take on the way. Extra arguments go to `panelhost run`.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$top/build "$top/scripts/build.sh" >/dev/null
pictures=$top/build/pictures
mkdir -p "$pictures"
cd "$pictures"
exec "$top/build/bin/panelhost" --root "$top/build/sim-root" run \
  --panel "$top/examples/panel.cfg" --out "$pictures/panel.png" "$@" \
  "$top/examples/cold_start.scn"
