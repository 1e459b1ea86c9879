#!/usr/bin/env bash
# Starts the standalone program twice under a virtual display on a JACK server with the dummy
# driver: the first run must open JACK, play and store its settings when its close button is
# clicked; the second must come back at the stored window position with the stored state.
set -euo pipefail
app=$1 artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="vantor-test-$$"
mkdir -p "$HOME"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display"; exit 1; }
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 & pids+=($!)
jackd -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 & pids+=($!)
export DISPLAY=$display
sleep 2

settings="$XDG_CONFIG_HOME/Orvo Sonorum - Tavish Orrin/Orvo Sonorum - Tavish Orrin.settings"
name="Orvo Sonorum - Tavish Orrin"

wait_for() { # seconds, command...
  local limit=$1; shift
  for _ in $(seq 1 $((limit * 10))); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# Starts the program, plays for a few seconds, screenshots it, clicks its close button.
run_once() {
  local shot=$1
  "$app" > "$work/app-$shot.log" 2>&1 & local pid=$!
  wait_for 20 xdotool search --name "^$name\$" || { echo "window did not appear"; cat "$work/app-$shot.log"; return 1; }
  wait_for 10 bash -c "jack_lsp | grep -q '^$name:out_'" || { echo "program did not open JACK"; jack_lsp || true; return 1; }
  sleep 3
  kill -0 "$pid" || { echo "program ended while playing"; return 1; }
  import -window root "$artefacts/standalone-$shot.png"
  local window; window=$(xdotool search --name "^$name\$" | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
  WINDOW_X=$X WINDOW_Y=$Y
  if [ "$shot" = first ]; then
    # "Audio I/O" opens the settings dialog; Escape closes it.
    xdotool mousemove $((X + 30)) $((Y + 12)) click 1
    wait_for 10 xdotool search --name "^Audio Settings\$" || { echo "Audio I/O opened no settings dialog"; return 1; }
    local dialog; dialog=$(xdotool search --name "^Audio Settings\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    echo "settings dialog ${WIDTH}x$HEIGHT"
    import -window root "$artefacts/standalone-settings.png"
    xdotool key --window "$dialog" Escape
    wait_for 10 bash -c "! xdotool search --name '^Audio Settings\$'" || { echo "Escape did not close the dialog"; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
  fi
  xdotool mousemove $((X + WIDTH - 16)) $((Y + 12)) click 1
  wait_for 20 bash -c "! kill -0 $pid" || { echo "program did not quit on its close button"; kill "$pid"; return 1; }
  wait "$pid" || { echo "program failed"; cat "$work/app-$shot.log"; return 1; }
}

value_of() { sed -n "s/.*name=\"$1\" val=\"\\([^\"]*\\)\".*/\\1/p" "$settings"; }

run_once first
[ -f "$settings" ] || { echo "no settings file at $settings"; exit 1; }
for key in audioSetup shouldMuteInput filterState windowX windowY; do
  grep -q "name=\"$key\"" "$settings" || { echo "settings lack $key"; cat "$settings"; exit 1; }
done
[ "$(value_of windowX)" = "$WINDOW_X" ] && [ "$(value_of windowY)" = "$WINDOW_Y" ] || { echo "stored position differs"; cat "$settings"; exit 1; }
first_state=$(value_of filterState)

# Move the stored position: the second run must open there and keep the same state.
sed -i "s/name=\"windowX\" val=\"[^\"]*\"/name=\"windowX\" val=\"40\"/; s/name=\"windowY\" val=\"[^\"]*\"/name=\"windowY\" val=\"50\"/" "$settings"
run_once second
[ "$WINDOW_X" = 40 ] && [ "$WINDOW_Y" = 50 ] || { echo "second run opened at $WINDOW_X,$WINDOW_Y instead of 40,50"; exit 1; }
[ "$(value_of filterState)" = "$first_state" ] || { echo "state changed between runs"; exit 1; }
echo "standalone program: 2 passed, 0 failed"
