#!/usr/bin/env bash
# Sets up the machine, builds the standalone program and the VST3 plug-in (nothing else), says
# where they are, and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=build-product
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target OrvoSonorumVx_Standalone OrvoSonorumVx_VST3
artefacts="$build/plugin/OrvoSonorumVx_artefacts/RelWithDebInfo"
app="$artefacts/Standalone/Orvo Sonorum - Tavish Orrin"
bundle="$artefacts/VST3/Orvo Sonorum - Tavish Orrin.vst3"
echo
echo "Standalone program: $app"
echo "VST3 plug-in:       $bundle"
echo "Install the plug-in for your hosts with: tools/install.sh (copies it to ~/.vst3)"
echo
exec "$app"
