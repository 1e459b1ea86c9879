#!/usr/bin/env bash
# The plug-in in a real DAW: Ardour's headless Lua interpreter (Debian's "ardour", with the
# test-signal generator of "x42-plugins") builds a session with a mono strict-I/O track, a mono
# flexible-I/O track, a stereo track and a bypassed stereo track, chooses a built-in cabinet on
# the stereo track's program as the cabinet page would, saves, closes and reopens it, and
# exports each track in a process of its own; check_exports.py then listens to the exports.
# Skipped (exit 77) only where the packages are not installed.
#   run_ardour_session.sh <bundle.vst3>
set -euo pipefail
bundle=$1
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if ! command -v ardour7-lua > /dev/null || [ ! -x "$scanner" ] || [ ! -d /usr/lib/lv2/testsignal.lv2 ]; then
  echo "skipped: Ardour 7 (ardour7-lua) or the x42 test-signal generator is not installed (tools/setup.sh installs them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_DOCUMENTS_DIR="$work/home/Documents"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/export" "$XDG_DOCUMENTS_DIR"
cp "$here/float-wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"
installed="$HOME/.vst3/$(basename "$bundle")"
cp -R "$bundle" "$installed"
# Ardour dates its scan cache against the bundle's files: a copy made a moment ago may be
# scanned again or passed over.
find "$installed" -exec touch -h -d '-1 minute' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q "$installed"

export SESSION_DIR="$work/session" EXPORT_DIR="$work/exports" CHANGED_GAIN=0.85
export MATERIAL_START=12000 MATERIAL_LENGTH=96000
export EXPORT_END=$((MATERIAL_START + MATERIAL_LENGTH + 4800))
session_file="$SESSION_DIR/amp-session.ardour"
cabinet="Cab 40"

# One Ardour process running a script of this folder; its output is shown when it fails or when
# the plug-in asserted in it. Ardour 7.3 now and then crashes in its own code as it finishes an
# export (in ExportGraphBuilder::reset, with or without plug-ins): a run that dies by a signal is
# run again, twice at most.
ardour() {
  local log="$work/$1.log" script="$here/$2.lua" status
  shift 2
  for attempt in 1 2 3; do
    status=0
    env "$@" ardour7-lua "$script" > "$log" 2>&1 || status=$?
    [ "$status" -gt 128 ] && [ "$attempt" -lt 3 ] || break
    echo "the Ardour run $(basename "$log" .log) died by signal $((status - 128)); running it again"
  done
  if [ "$status" -ne 0 ] || grep -q "JUCE Assertion failure" "$log"; then
    cat "$log"
    echo "FAILED: the Ardour run $(basename "$log" .log)"
    exit 1
  fi
}

ardour build build_session
grep -a -E "^(MonoStrict|MonoFlexible|Stereo|Bypassed):" "$work/build.log"
python3 "$here/plugin_state.py" choose-cabinet "$session_file" Stereo "$cabinet"
ardour reopen reopen_session
python3 "$here/plugin_state.py" check "$session_file" Stereo "$cabinet" "$CHANGED_GAIN"

for track in MonoStrict MonoFlexible Stereo Bypassed; do
  ardour "export-$track" export_track TRACK="$track"
  gain=$(grep -a -o "Amp1 Gain [0-9.]*" "$work/export-$track.log" | awk '{ print $3 }')
  [ "$gain" = "$(printf "%.4f" "$CHANGED_GAIN")" ] || { echo "FAILED: $track reopened with Amp1 Gain '$gain', not $CHANGED_GAIN"; exit 1; }
done
echo "every track reopened with Amp1 Gain $CHANGED_GAIN"

material=$(find "$SESSION_DIR/interchange" -name material.wav)
python3 "$here/check_exports.py" "$EXPORT_DIR" "$material" "$MATERIAL_START"
