#!/usr/bin/env bash
# Walks through the editor's pages in the standalone program under a virtual display, on a JACK
# server with the dummy driver and a tone at the input: on the amp page it picks the first clean
# amp and turns its master down, on the pedals page it turns the overdrive's level up, on the
# cabinet page it picks a built-in cabinet from the selector's list, drags the microphone and loads
# an impulse-response file through "Load..." and its file chooser. Each step is heard at the
# outputs, in their level or in the tone's harmonics, and the program stores every change.
set -euo pipefail
app=$1 artefacts=$2
mkdir -p "$artefacts"
source "$(dirname "$0")/virtual_session.sh" vantor-pages 141 190
start_jack 2048

# The current program the program stored in its settings, as JSON.
stored_program() {
  python3 - "$settings" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
value = re.search(r'name="filterState" val="([^"]*)"', text).group(1)
size, digits = value.split(".", 1)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
number = 0
for i, c in enumerate(digits):
    number |= table.index(c) << (6 * i)
data = number.to_bytes((6 * len(digits) + 7) // 8, "little")[: int(size)]
print(data.decode("utf-8").rstrip("\0"))
PY
}

# One value of the stored program: a parameter by name, or a metadata entry.
stored() {
  stored_program | python3 -c "
import json, sys
program = json.loads(sys.stdin.read())
values = {k: v for p in program['Parameters'] for k, v in p.items()}
values.update(program.get('Metadata', {}))
print(values.get(sys.argv[1]))" "$1"
}

# The editor (975 x 600) stands at the bottom of the window's client area.
open_editor() {
  start_program "$work/app.log"
  local border=$(((WINDOW_WIDTH - 975) / 2))
  EX=$((WINDOW_X + border)) EY=$((WINDOW_Y + WINDOW_HEIGHT - 600 - border))
}

# Editor coordinates to the screen.
click() { xdotool mousemove $((EX + $1)) $((EY + $2)) click 1; sleep 0.5; }
# A vertical drag from a point by dy screen pixels, in steps, as a hand moves.
drag() { # x y dx dy [button]
  local button=${5:-1} steps=10
  xdotool mousemove $((EX + $1)) $((EY + $2)) mousedown "$button"
  for i in $(seq 1 $steps); do
    sleep 0.03
    xdotool mousemove $((EX + $1 + $3 * i / steps)) $((EY + $2 + $4 * i / steps))
  done
  xdotool mouseup "$button"
  sleep 0.5
}
footer() { click $((13 + $1)) $((426 + $2)); }
on_page() { # page x y -> editor x y
  echo "$((13 + $1)) $((88 + $2))"
}

# Records both outputs for two seconds into $work/<name>.wav, a second after what came before, and
# prints the louder one's RMS level in dBFS. A recording during which the server reported a
# dropout (a busy machine) is made again.
dropouts() { grep -ci xrun "$work/jack.log" || true; }
record() {
  local attempt before
  for attempt in 1 2 3 4 5; do
    sleep 1
    before=$(dropouts)
    jack_rec -f "$work/$1.wav" -d 2 -b 16 "$name:out_1" "$name:out_2" > "$work/rec.log" 2>&1 || { echo "recording failed" >&2; cat "$work/rec.log" >&2; exit 1; }
    if [ "$(dropouts)" = "$before" ]; then
      channel_levels "$work/$1.wav" | sort -g | tail -n 1
      return 0
    fi
    echo "dropouts while recording $1 (attempt $attempt)" >&2
  done
  echo "dropouts in every recording of $1" >&2
  exit 1
}
# As record, once two recordings in a row agree within half a dB: a page switch that also changes the sound
# can reach a busy program late, and a drag made before it would land on the page before.
settled_record() {
  local level previous="" attempt
  for attempt in 1 2 3 4 5; do
    level=$(record "$1")
    if [ -n "$previous" ] && python3 -c "import sys; sys.exit(abs($level - $previous) > 0.5)"; then
      break
    fi
    previous=$level
  done
  echo "$level"
}
# True when the level moved by at least the given dB in the given direction (+ or -).
moved() { python3 -c "import sys; a, b, d = float('$1'), float('$2'), float('$3'); sys.exit(0 if (b - a) * d >= abs(d) else 1)"; }
# How far the tone's colour moved between two recordings: the levels of the first twelve harmonics
# of the 220 Hz tone on the left output, the overall change taken out, the largest change left in dB.
colour_change() {
  python3 - "$work/$1.wav" "$work/$2.wav" <<'PY'
import math, struct, sys, wave
def harmonics(path):
    w = wave.open(path)
    frames = w.readframes(w.getnframes())
    left = struct.unpack("<%dh" % (len(frames) // 2), frames)[:: w.getnchannels()]
    levels = []
    for k in range(1, 13):
        c = 2 * math.cos(2 * math.pi * 220 * k / w.getframerate())
        s1 = s2 = 0.0
        for x in left:
            s1, s2 = x + c * s1 - s2, s1
        levels.append(10 * math.log10(max(s1 * s1 + s2 * s2 - c * s1 * s2, 1e-9)))
    return levels
change = [b - a for a, b in zip(harmonics(sys.argv[1]), harmonics(sys.argv[2]))]
overall = sum(change) / len(change)
print("%.1f" % max(abs(d - overall) for d in change))
PY
}
shot() { import -window root "$artefacts/walk-through-$1.png"; }

# First run: the program's settings, then the input unmuted.
open_editor
close_program
sed -i "s/name=\"shouldMuteInput\" val=\"[^\"]*\"/name=\"shouldMuteInput\" val=\"0\"/" "$settings"
mic_x=$(stored "Cab Mic X") mic_y=$(stored "Cab Mic Y")

open_editor
wait_for 10 is_connected out_2 || { echo "program did not connect JACK"; exit 1; }
jack_metro -n tone -b 240 -f 220 -A 0.5 -D 200 > "$work/metro.log" 2>&1 & pids+=($!)
wait_for 10 bash -c "jack_lsp | grep -q '^tone:'" || { echo "no tone source"; exit 1; }
jack_connect "$(jack_lsp | grep '^tone:' | head -n 1)" "$name:in_1"
results=()
check() { # what, level before, level after, direction in dB
  echo "$1: $2 dBFS -> $3 dBFS"
  moved "$2" "$3" "$4" || { echo "$1 did not change the sound as expected"; exit 1; }
  results+=("$1")
}
check_colour() { # what, recording before, recording after, least change in dB
  local change; change=$(colour_change "$2" "$3")
  echo "$1: the harmonics moved by up to $change dB against each other"
  moved 0 "$change" "$4" || { echo "$1 did not change the sound as expected"; exit 1; }
  results+=("$1")
}

# The amp page: the first clean amp, its master from 5 down by 40 screen pixels.
footer 410 115
before=$(settled_record amp-before)
read -r x y <<< "$(on_page 682 222)"
drag "$x" "$y" 0 40
shot amp-page
after=$(record amp-after)
check "amp page master" "$before" "$after" -6

# The pedals page: the overdrive's level up by 60 pixels.
footer 599 74
before=$(record pedals-before)
# Nothing changed since the last recording: the measures must say so.
[ "$(colour_change amp-after pedals-before)" = "0.0" ] && python3 -c "import sys; sys.exit(abs($before - $after) > 0.2)" \
  || { echo "the sound moved by itself: $after dBFS, then $before dBFS"; exit 1; }
read -r x y <<< "$(on_page 188 114)"
drag "$x" "$y" 0 -60
shot pedals-page
after=$(record pedals-after)
check "pedals page overdrive level" "$before" "$after" 3

# The cabinet page: the fifth cabinet from the selector's list. The list opens as a window of its
# own, its rows 22 pixels high: the heading, the six amps' cabinets, ..., "Load..." at the bottom.
menu_geometry() {
  wait_for 10 xdotool search --onlyvisible --name "^menu\$" || { echo "the selector's list did not open"; shot no-list; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name "^menu\$" | head -n 1)")"
}
footer 739 74
record cabinet-before > /dev/null
read -r sx sy <<< "$(on_page 474 28)"
click "$sx" "$sy"
menu_geometry
xdotool mousemove $((X + 60)) $((Y + 46 + 4 * 22)) click 1
sleep 0.5
shot cabinet-page-built-in
record cabinet-after > /dev/null
check_colour "cabinet page built-in cabinet" cabinet-before cabinet-after 2

# The microphone's pointer dragged 72 pixels to the right, a fifth of the pad.
read -r x y <<< "$(python3 -c "
import math
x, y = float('$mic_x'), float('$mic_y')
dx, dy = 2 * (x - 0.5), 2 * (y - 0.5)
if math.hypot(dx, dy) > 1:
    a = math.atan2(dy, dx); x, y = (math.cos(a) + 1) / 2, (math.sin(a) + 1) / 2
print(13 + int(360 * x + 292), 88 + int(360 * y + 70))")"
xdotool mousemove $((EX + x)) $((EY + y)) mousedown 1
for i in $(seq 1 6); do sleep 0.03; xdotool mousemove $((EX + x + 12 * i)) $((EY + y)); done
xdotool mouseup 1
sleep 0.5
shot cabinet-page-microphone
record microphone-after > /dev/null
check_colour "cabinet page microphone" cabinet-after microphone-after 1

# "Load..." and its chooser: a response of one sample at half scale, which the loader normalises
# to four times the signal.
mkdir "$work/responses"
response="$work/responses/one sample.wav"
python3 - "$response" <<'PY'
import struct, sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
w.writeframes(struct.pack("<4h", 16384, 0, 0, 0))
PY
before=$(record response-before)
click "$sx" "$sy"
menu_geometry
xdotool mousemove $((X + 60)) $((Y + HEIGHT - 13)) click 1
# The chooser opens inside the editor, 600 x 500 around its centre; its file name field runs along
# the bottom, above the buttons.
sleep 1
click 487 486
xdotool type --delay 20 "$response"
shot file-chooser
# The first Return opens the file's folder, the second the file.
xdotool key Return
sleep 0.5
xdotool key Return
sleep 0.5
shot cabinet-page-response
after=$(record response-after)
check "cabinet page impulse response" "$before" "$after" 6
close_program

# The stored program holds every change.
python3 - "$(stored_program)" "$response" "$mic_x" <<'PY'
import json, sys
program = json.loads(sys.argv[1])
values = {k: v for p in program["Parameters"] for k, v in p.items()}
meta = program.get("Metadata", {})
checks = [
    ("amp 4 chosen", 0.5 <= values["Amp Model"] < 4 / 6 + 0.01),
    ("its master turned down", values["Amp4 Volume"] < 0.3),
    ("the overdrive's level turned up", values["OD1 Level"] > 0.6),
    ("the fifth cabinet picked", meta.get("InternalCabinet") == "Cab 5"),
    ("the response loaded", meta.get("IRPath") == sys.argv[2] and values["Cab Model"] == 1.0),
    ("the microphone moved", abs(values["Cab Mic X"] - float(sys.argv[3]) - 0.2) < 0.02),
]
for what, ok in checks:
    print(("ok   " if ok else "FAIL ") + what)
print("stored:", {k: meta.get(k) for k in ("InternalCabinet", "IRPath")}, "Cab Mic X", values["Cab Mic X"])
sys.exit(0 if all(ok for _, ok in checks) else 1)
PY
echo "editor pages walk-through: ${#results[@]} sound checks and the stored program passed"
