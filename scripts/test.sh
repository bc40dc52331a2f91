#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine.
# Uses the "ci" preset (warnings are errors) when CI is set, else "default".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${VORLIN_PRESET:-default}
[ -n "${CI:-}" ] && preset=${VORLIN_PRESET:-ci}

bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset "$preset"
cmake --build --preset "$preset"

build="$root/build/$preset"
# shellcheck source=/dev/null
. "$build/wine-env"
# One wineserver for the whole run, in the build tree's own prefix, stopped at
# the end by its own process id.
mkdir -p "$WINEPREFIX"
"$VORLIN_WINESERVER" -f -p &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
"$build/wine-run" --prepare
ctest --preset "$preset"
