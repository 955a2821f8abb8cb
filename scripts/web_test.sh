#!/usr/bin/env bash
# Runs the live panel's browser tests (tests/web, Playwright with Debian's
# chromium) against the panelhost of a build folder (default: build).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cd "$top/tests/web"
if [ ! -d node_modules/@playwright/test ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
export PANELHOST=$build/bin/panelhost PANEL_MODULES=$build/modules PANEL_SIM_ROOT=$build/sim-root \
       PANEL_EXAMPLES=$top/examples
exec npx --no-install playwright test "${@:2}"
