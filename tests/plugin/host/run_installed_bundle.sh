#!/usr/bin/env bash
# Installs the built bundle with tools/install.sh into a scratch home, the user guide into its
# documents folder, then hosts the installed copy: it must pass the host check, and the plug-in
# itself must print nothing while a host loads, runs and unloads it (the host check's own verdict is
# the only line).
set -euo pipefail
host=$1 bundle=$2 root=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
bash "$root/tools/install.sh" "$bundle" > "$work/install.log"
installed="$HOME/.vst3/$(basename "$bundle")"
[ -f "$installed/Contents/x86_64-linux/$(basename "$bundle" .vst3).so" ] || { echo "nothing installed at $installed"; cat "$work/install.log"; exit 1; }
guide="$HOME/Documents/Orvo/Sonorum/Tavish Orrin/Manual/Orvo Sonorum Tavish Orrin User Guide.pdf"
cmp -s "$guide" "$bundle/Contents/Resources/$(basename "$guide")" || { echo "the user guide was not installed"; exit 1; }
# An older copy is replaced, not merged.
touch "$installed/stale"
bash "$root/tools/install.sh" "$bundle" > /dev/null
[ ! -e "$installed/stale" ] || { echo "the old copy was not replaced"; exit 1; }
status=0
"$host" "$installed" > "$work/host.log" 2>&1 || status=$?
cat "$work/host.log"
[ "$status" -eq 0 ] || { echo "the installed copy failed the host check"; exit 1; }
[ "$(cat "$work/host.log")" = "all checks passed" ] || { echo "the plug-in printed while hosted"; exit 1; }
echo "installed bundle: 1 passed, 0 failed"
