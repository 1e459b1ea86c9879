#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
app=$(find build -type f -path '*Standalone*' -name 'Orvo Sonorum - Tavish Orrin' -perm -u+x | head -n 1)
if [ -n "$app" ]; then
  exec "$app"
fi
echo "Built everything under build/; the standalone program is not part of this build yet."
