#!/usr/bin/env bash
# Copies the built VST3 bundle into the user's own plug-in folder (~/.vst3), replacing an older
# copy, and the user guide it ships into the product's "Manual" folder under the documents folder.
# Needs no root. Build first with tools/run.sh (or give the bundle's path).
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

# The documents folder as the product finds it: XDG_DOCUMENTS_DIR of ~/.config/user-dirs.dirs, else
# ~/Documents.
guide="Orvo Sonorum Tavish Orrin User Guide.pdf"
documents=$(sed -n 's/^XDG_DOCUMENTS_DIR="\(.*\)"$/\1/p' "$HOME/.config/user-dirs.dirs" 2> /dev/null | tail -n 1 || true)
documents=${documents//\$HOME/$HOME}
[ -n "$documents" ] && [ -d "$documents" ] || documents="$HOME/Documents"
manual="$documents/Orvo/Sonorum/Tavish Orrin/Manual"
mkdir -p "$manual"
cp "$bundle/Contents/Resources/$guide" "$manual/"
echo "Installed $manual/$guide"
