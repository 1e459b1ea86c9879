# Sourced by the standalone program's tests: a scratch home, a virtual display and a JACK server
# with the dummy driver, all gone when the test ends.
#   source virtual_session.sh <server name> <first display> <last display>
# Tests running side by side take displays from ranges of their own.
work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="$1-$$"
mkdir -p "$HOME"
pids=()
# The program first, then the rest in the reverse order of their start, each waited for: a JACK
# server ended under a connected client keeps its entry in the machine's registry of servers,
# which holds only eight.
cleanup() {
  if [ -n "${app_pid:-}" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

name="Orvo Sonorum - Tavish Orrin"
settings="$XDG_CONFIG_HOME/$name/$name.settings"

wait_for() { # seconds, command...
  local limit=$1; shift
  for _ in $(seq 1 $((limit * 10))); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

display=""
for n in $(seq "$2" "$3"); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display"; exit 1; }
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 & pids+=($!)
wait_for 20 xdpyinfo -display "$display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=$display

# At 48 kHz; the period (256 unless given) long enough that a busy machine's scheduling causes no
# dropouts where levels are measured.
start_jack() {
  jackd -d dummy -r 48000 -p "${1:-256}" > "$work/jack.log" 2>&1 & jack_pid=$!
  pids+=($jack_pid)
  jack_wait -w -t 20 > /dev/null 2>&1 || { echo "JACK did not start"; cat "$work/jack.log"; exit 1; }
}

# True when the given port of the program is connected to another port.
is_connected() { jack_lsp -c "$name:$1" | tail -n +2 | grep -q .; }

# The RMS level in dBFS of each channel of a WAV file, one line per channel.
channel_levels() {
  python3 - "$1" <<'PY'
import math, struct, sys, wave
w = wave.open(sys.argv[1])
n, width, frames = w.getnchannels(), w.getsampwidth(), w.readframes(w.getnframes())
assert width == 2, width
samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
for c in range(n):
    s = samples[c::n]
    rms = math.sqrt(sum(x * x for x in s) / max(len(s), 1)) / 32768.0
    print("%.1f" % (20 * math.log10(rms) if rms > 0 else -200.0))
PY
}

# True once the window has its real size (not the 128x128 a new X window starts with) and the
# same geometry twice in a row.
settled() {
  local before after
  before=$(xdotool getwindowgeometry "$1" 2>/dev/null) || return 1
  sleep 0.3
  after=$(xdotool getwindowgeometry "$1" 2>/dev/null) || return 1
  [ "$before" = "$after" ] && ! grep -q "Geometry: 128x128" <<< "$after"
}

# Starts the program and waits for its window; the process id is in $app_pid, the window's
# position in $WINDOW_X and $WINDOW_Y.
start_program() {
  local log=$1
  "$app" > "$log" 2>&1 & app_pid=$!
  wait_for 20 xdotool search --name "^$name\$" || { echo "window did not appear"; cat "$log"; return 1; }
  local window; window=$(xdotool search --name "^$name\$" | head -n 1)
  wait_for 20 settled "$window" || { echo "window did not settle"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
  # The product's editor (975 x 600) in the window's border, under its title bar.
  [ "$WIDTH" -ge 975 ] && [ "$WIDTH" -le 981 ] && [ "$HEIGHT" -ge 620 ] \
    || { echo "the window does not hold the product's editor"; return 1; }
  WINDOW_X=$X WINDOW_Y=$Y WINDOW_WIDTH=$WIDTH WINDOW_HEIGHT=$HEIGHT MAIN_WINDOW=$window
}

# Clicks the window's close button; the program must store its settings and end.
close_program() {
  eval "$(xdotool getwindowgeometry --shell "$MAIN_WINDOW")"
  xdotool mousemove $((X + WIDTH - 16)) $((Y + 12)) click 1
  wait_for 20 bash -c "! kill -0 $app_pid" || { echo "program did not quit on its close button"; kill "$app_pid"; return 1; }
  wait "$app_pid" || { echo "program failed"; return 1; }
}
