# Helpers for the smoke tests that drive the real editor on a virtual X display with a real
# window manager (openbox). Sourced, not run.

# Fails the test: the message, then what the editor printed.
fail() {
  echo "${SMOKE_NAME:-smoke}: $*" >&2
  if [ -n "${EDITOR_OUT:-}" ] && [ -f "$EDITOR_OUT" ]; then
    echo "--- editor output ---" >&2
    grep -v -e dconf -e XDG_RUNTIME_DIR "$EDITOR_OUT" >&2 || true
  fi
  [ -n "${EDITOR_PID:-}" ] && kill "$EDITOR_PID" 2>/dev/null
  exit 1
}

say() { echo "${SMOKE_NAME:-smoke}: $*"; }

require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails after SECONDS.
wait_until() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# Runs the command on a fresh virtual display. The server must not reset when its last client
# leaves (as Xvfb does by default): an editor started while it resets finds no X server.
on_virtual_display() {
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"
}

# Starts openbox and waits until it manages the screen (trying again if it gave up at once).
start_window_manager() {
  for _ in 1 2 3; do
    openbox --sm-disable >>"$WORKDIR/wm.txt" 2>&1 &
    WM_PID=$!
    wait_until 10 wm_running && return
    kill "$WM_PID" 2>/dev/null || true
  done
  fail "openbox did not start: $(cat "$WORKDIR/wm.txt")"
}

# start_editor [ENV=VALUE...]: starts the editor in the work folder.
start_editor() {
  EDITOR_OUT="$WORKDIR/editor-out.txt"
  (cd "$WORKDIR" && exec env "$@" "$EDITOR") >"$EDITOR_OUT" 2>&1 &
  EDITOR_PID=$!
}

editor_running() { kill -0 "$EDITOR_PID" 2>/dev/null; }

# The editor's visible window whose title matches the extended regular expression.
window_named() {
  xdotool search --all --onlyvisible --pid "$EDITOR_PID" --name "$1" 2>/dev/null | head -n1 || true
}

# The editor's visible window of this inner size (the splash, 635 x 403).
window_sized() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$EDITOR_PID" 2>/dev/null || true); do
    if [ "$(inner_size "$w")" = "$1" ]; then
      echo "$w"
      return
    fi
  done
}

# wait_window VAR SECONDS FINDER [ARG]: sets VAR to the window FINDER [ARG] gives, waiting for it.
wait_window() {
  local var=$1 seconds=$2 finder=$3 arg=${4:-} found=""
  for _ in $(seq 1 $((seconds * 10))); do
    found=$($finder "$arg")
    [ -n "$found" ] && break
    editor_running || fail "the editor ended while waiting for a window ($arg)"
    sleep 0.1
  done
  [ -n "$found" ] || fail "no window ($arg) appeared"
  printf -v "$var" '%s' "$found"
}

window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }

# Inner size "WxH" and inner top-left "X Y" on the screen.
inner_size() { xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/{w=$2} /^  Height:/{h=$2} END{print w "x" h}'; }
inner_origin() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}

# The frame the window manager puts around a window: "left right top bottom".
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ','; }

# Outer size "WxH": the inner size with the frame.
outer_size() {
  local l r t b w h
  read -r l r t b <<<"$(frame_extents "$1")"
  IFS=x read -r w h <<<"$(inner_size "$1")"
  echo "$((w + ${l:-0} + ${r:-0}))x$((h + ${t:-0} + ${b:-0}))"
}

# Clicks at a point given in the window's inner coordinates.
click_in() {
  local x y
  read -r x y <<<"$(inner_origin "$1")"
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

# The window that has the keyboard focus, as a decimal id.
focused_window() { xdotool getwindowfocus 2>/dev/null || true; }

# Waits for the editor to end by itself; fails if it doesn't within SECONDS or ends badly.
expect_exit() {
  wait_until "$1" sh -c "! kill -0 $EDITOR_PID 2>/dev/null" || fail "$2"
  local status=0
  wait "$EDITOR_PID" || status=$?
  [ "$status" -eq 0 ] || fail "the editor ended with status $status"
  EDITOR_PID=""
}

# A work folder for the test (WORKDIR), cleaned up with the editor and the window manager when
# the test ends; the window manager started unless the first argument is "none".
start_desktop() {
  WORKDIR=$(mktemp -d)
  trap '[ -n "${EDITOR_PID:-}" ] && kill "$EDITOR_PID" 2>/dev/null; [ -n "${WM_PID:-}" ] && kill "$WM_PID"; rm -rf "$WORKDIR"' EXIT
  [ "${1:-}" = none ] || start_window_manager
}

# table_in_code_page FILE CODEC FIRST_ID TEXT...: a table of these texts in the code page
# (Python's codec name; \xHH in a text is the byte HH), identifiers FIRST_ID, FIRST_ID + 1, ...
table_in_code_page() {
  python3 - "$@" <<'PY'
import re, struct, sys
path, codec, first, texts = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
raw = [b"".join(bytes([int(p[2:], 16)]) if re.fullmatch(r"\\x[0-9a-f]{2}", p) else p.encode(codec)
                for p in re.split(r"(\\x[0-9a-f]{2})", t)) for t in texts]
index, body, pos = b"", b"", 8 * (len(raw) + 1)
for i, b in enumerate(raw):
    index += struct.pack("<ii", first + i, pos)
    pos += len(b) + 1
    body += b + b"\0"
open(path, "wb").write(struct.pack("<ii", len(raw), 0) + index + body)
PY
}

# write_table FILE TEXT...: a table of these texts in windows-1252, identifiers 501, 502, ...
write_table() {
  local file=$1
  shift
  table_in_code_page "$file" cp1252 501 "$@"
}

# make_table FILE CODEC TEXT...: a table of these texts in the code page, identifiers 100,
# 101, ..., the end marker last.
make_table() {
  local file=$1 codec=$2
  shift 2
  table_in_code_page "$file" "$codec" 100 "$@" "EndOfFile!"
}

# select_first_text: in the main window ($MAIN), row 1 of the table clicked and its text in the
# edit box selected, to be typed over; click_validate: Validate (the check mark) clicked.
select_first_text() {
  local size
  size=$(inner_size "$MAIN")
  click_in "$MAIN" 250 98
  sleep 0.3
  click_in "$MAIN" 100 $((${size#*x} - 89 + 35))
  xdotool key ctrl+a
}
click_validate() {
  local size
  size=$(inner_size "$MAIN")
  click_in "$MAIN" $((${size%x*} - 30)) $((${size#*x} - 56))
}

focus_on() { [ "$(focused_window)" = "$1" ]; }

# load_keymap_with SYMBOLS: the US keyboard layout with these xkb_symbols lines added ("key
# <FK13> { [ U0436 ] };" ...), loaded onto the display.
load_keymap_with() {
  setxkbmap -layout us -print |
    sed "s|xkb_symbols *{ *include \"\([^\"]*\)\"[[:space:]]*};|xkb_symbols { include \"\1\" $(echo $1) };|" \
      >"$WORKDIR/keymap.xkb"
  xkbcomp -w 0 "$WORKDIR/keymap.xkb" "$DISPLAY" || fail "the keyboard layout did not load"
}

# Waits for the main window (MAIN) and the splash, until the splash has closed by itself and
# the keyboard focus is on the main window.
wait_for_main_window() {
  wait_window MAIN 20 window_named '^Karvo Editor$'
  wait_window SPLASH 10 window_sized 635x403
  wait_until 8 window_gone "$SPLASH" || fail "the splash did not close by itself"
  wait_until 3 focus_on "$MAIN" || fail "after the splash the focus is on $(focused_window), not $MAIN"
}

# open_by_keys FILE: opens FILE by Ctrl+O and its path typed into the dialog.
open_by_keys() {
  xdotool key ctrl+o
  wait_window OPEN 10 window_named '^Open Karvo def file$'
  sleep 0.5
  xdotool type --delay 40 "$1"
  sleep 0.3
  xdotool key Return
  wait_until 10 window_gone "$OPEN" || fail "the open dialog did not close"
  wait_until 3 focus_on "$MAIN" || fail "after the open dialog the focus is not on the main window"
}
