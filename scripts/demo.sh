#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo engine against Vorlin.dll.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset default
cmake --build --preset default
build="$root/build/default"
if [ -f "$build/bin/demo_engine.exe" ]; then
  exec "$build/wine-run" "$build/bin/demo_engine.exe"
fi
echo "Vorlin.dll is at $build/bin/Vorlin.dll"
