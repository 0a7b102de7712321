#!/usr/bin/env bash
# Makes docs/main-window.png: the real editor on a virtual display with a sample file open and
# one row clicked. Usage: main_window_screenshot.sh path/to/KarvoEditor [out.png]
set -euo pipefail
editor=$(realpath "${1:?usage: $0 path/to/KarvoEditor [out.png]}")
out=$(realpath -m "${2:-docs/main-window.png}")

if [ "${3:-}" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$editor" "$out" --inside
fi

export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
# A sample table of our own.
python3 - "$work/strings.def" <<'PY'
import struct, sys
texts = ["New Game", "Load Game", "Options", "Quit to desktop", "Are you sure you want to quit?",
         "Yes", "No", "Sound volume", "Music volume", "Difficulty: Easy", "Difficulty: Normal",
         "Difficulty: Hard", "The bridge is out. Find another way across the river.", "Gold: %d",
         "Your sword is broken!", "Talk to the blacksmith in the village", "Save slot %d",
         "Empty slot", "Continue", "Credits", "Press any key to start", "Level complete!",
         "Inventory full", "The door is locked", "You need a key", "Thanks for playing!",
         "EndOfFile!"]
n = len(texts)
index, body, pos = b"", b"", 8 * (n + 1)
for i, t in enumerate(texts):
    b = t.encode("cp1252")
    index += struct.pack("<ii", 5000 + 3 * i, pos)
    pos += len(b) + 1
    body += b + b"\0"
open(sys.argv[1], "wb").write(struct.pack("<ii", n, 0) + index + body)
PY

cd "$work"
"$editor" & pid=$!
win=""
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --name '^Karvo Editor$' | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "no main window" >&2; exit 1; }
xdotool windowfocus --sync "$win" || true
sleep 6.5  # the splash closes itself after 5 seconds
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 23)) $((Y + 22)) click 1  # Open
sleep 1.5
xdotool type --delay 20 "$work/strings.def"
xdotool key Return
sleep 1.5
xdotool mousemove $((X + 300)) $((Y + 72 + 18 * 5 + 9)) click 1  # the text of entry 5
sleep 0.5
xdotool mousemove $((X + 560)) $((Y + 200))
sleep 0.5
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "wrote $out"
