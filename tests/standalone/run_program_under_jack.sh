#!/usr/bin/env bash
# Starts the standalone program under a virtual display on a JACK server with the dummy driver.
# First run: it opens JACK with both outputs connected, a second start is refused with a message,
# and its close button stores the settings. Second run: it comes back at the stored window
# position with the stored state and, with the input unmuted, turns a tone at its input into
# sound on both outputs. Then without JACK it says why it has no device and keeps the stored
# choice, and without a display it exits at once with one line.
set -euo pipefail
app=$1 artefacts=$2
mkdir -p "$artefacts"
source "$(dirname "$0")/virtual_session.sh" vantor-test 90 140
start_jack

value_of() { sed -n "s/.*name=\"$1\" val=\"\\([^\"]*\\)\".*/\\1/p" "$settings"; }

# First run: JACK with both outputs, a refused second start, the settings dialog, close.
start_program "$work/app-first.log"
wait_for 10 is_connected out_1 || { echo "program did not connect JACK"; jack_lsp -c || true; exit 1; }
wait_for 10 is_connected out_2 || { echo "the second output is not connected"; jack_lsp -c; exit 1; }
second_status=0
timeout 20 "$app" > "$work/app-again.log" 2>&1 || second_status=$?
[ "$second_status" -ne 0 ] && [ "$second_status" -ne 124 ] || { echo "a second start was not refused ($second_status)"; exit 1; }
grep -q "already running" "$work/app-again.log" || { echo "a second start said nothing"; cat "$work/app-again.log"; exit 1; }
kill -0 "$app_pid" || { echo "program ended while playing"; exit 1; }
import -window root "$artefacts/standalone-first.png"
xdotool mousemove $((WINDOW_X + 30)) $((WINDOW_Y + 12)) click 1
wait_for 10 xdotool search --name "^Audio Settings\$" || { echo "Audio I/O opened no settings dialog"; exit 1; }
dialog=$(xdotool search --name "^Audio Settings\$" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$dialog")"
echo "settings dialog ${WIDTH}x$HEIGHT"
import -window root "$artefacts/standalone-settings.png"
xdotool key --window "$dialog" Escape
wait_for 10 bash -c "! xdotool search --name '^Audio Settings\$'" || { echo "Escape did not close the dialog"; exit 1; }
first_x=$WINDOW_X first_y=$WINDOW_Y
close_program

[ -f "$settings" ] || { echo "no settings file at $settings"; exit 1; }
for key in audioSetup shouldMuteInput filterState windowX windowY; do
  grep -q "name=\"$key\"" "$settings" || { echo "settings lack $key"; cat "$settings"; exit 1; }
done
[ "$(value_of windowX)" = "$first_x" ] && [ "$(value_of windowY)" = "$first_y" ] || { echo "stored position differs"; cat "$settings"; exit 1; }
first_state=$(value_of filterState)

# Second run at a stored position, the input unmuted: a tone in gives sound on both outputs.
sed -i "s/name=\"windowX\" val=\"[^\"]*\"/name=\"windowX\" val=\"40\"/; s/name=\"windowY\" val=\"[^\"]*\"/name=\"windowY\" val=\"50\"/" "$settings"
sed -i "s/name=\"shouldMuteInput\" val=\"[^\"]*\"/name=\"shouldMuteInput\" val=\"0\"/" "$settings"
start_program "$work/app-second.log"
[ "$WINDOW_X" = 40 ] && [ "$WINDOW_Y" = 50 ] || { echo "second run opened at $WINDOW_X,$WINDOW_Y instead of 40,50"; exit 1; }
wait_for 10 is_connected out_2 || { echo "program did not connect JACK"; jack_lsp -c || true; exit 1; }
jack_metro -n tone -b 240 -f 220 -A 0.5 -D 200 > "$work/metro.log" 2>&1 & pids+=($!)
wait_for 10 bash -c "jack_lsp | grep -q '^tone:'" || { echo "no tone source"; cat "$work/metro.log"; exit 1; }
jack_connect "$(jack_lsp | grep '^tone:' | head -n 1)" "$name:in_1"
jack_rec -f "$work/out.wav" -d 2 -b 16 "$name:out_1" "$name:out_2" > "$work/rec.log" 2>&1 || { echo "recording failed"; cat "$work/rec.log"; exit 1; }
mapfile -t levels < <(channel_levels "$work/out.wav")
echo "output levels with a tone in: left ${levels[0]} dBFS, right ${levels[1]} dBFS"
for level in "${levels[@]}"; do
  python3 -c "import sys; sys.exit(0 if float('$level') > -60 else 1)" || { echo "no sound on an output"; exit 1; }
done
import -window root "$artefacts/standalone-second.png"
close_program
[ "$(value_of filterState)" = "$first_state" ] || { echo "state changed between runs"; exit 1; }
stored_setup=$(grep 'name="audioSetup"' -A3 "$settings")

# Without JACK: no device, one line saying why, and the stored device choice survives.
kill "$jack_pid"; wait "$jack_pid" 2>/dev/null || true
wait_for 10 bash -c "jack_wait -c 2>/dev/null | grep -q \"not running\"" || { echo "JACK did not stop"; exit 1; }
start_program "$work/app-nojack.log"
wait_for 10 grep -q "no audio device could be opened" "$work/app-nojack.log" || { echo "no word about the missing device"; cat "$work/app-nojack.log"; exit 1; }
close_program
[ "$(grep 'name="audioSetup"' -A3 "$settings")" = "$stored_setup" ] || { echo "the device choice was replaced"; cat "$settings"; exit 1; }

# Without a display: one line and a failure code, at once.
status=0
env -u DISPLAY timeout 20 "$app" > "$work/app-nodisplay.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || { echo "no display: exit status $status"; exit 1; }
[ "$(wc -l < "$work/app-nodisplay.log")" -eq 1 ] || { echo "no display: not one line"; cat "$work/app-nodisplay.log"; exit 1; }
echo "without a display: $(cat "$work/app-nodisplay.log")"
echo "standalone program: 4 passed, 0 failed"
