#!/usr/bin/env bash
# Copies the built VST3 bundle into the user's own plug-in folder (~/.vst3), replacing an older
# copy. Needs no root. Build first with tools/run.sh (or give the bundle's path).
set -euo pipefail
cd "$(dirname "$0")/.."
name="Orvo Sonorum - Tavish Orrin.vst3"
bundle=${1:-build-product/plugin/OrvoSonorumVx_artefacts/RelWithDebInfo/VST3/$name}
[ -d "$bundle" ] || { echo "install: no VST3 bundle at $bundle; build it with tools/run.sh first" >&2; exit 1; }
target="$HOME/.vst3"
mkdir -p "$target"
staging=$(mktemp -d "$target/.installing.XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp -R "$bundle" "$staging/$name"
rm -rf "$target/$name"
mv "$staging/$name" "$target/$name"
echo "Installed $target/$name"
