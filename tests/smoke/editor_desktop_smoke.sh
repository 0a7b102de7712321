#!/usr/bin/env bash
# Smoke test of the real editor on a virtual X display as a user sees it, under a real window
# manager (openbox) or with none: the main window's outer size (frame included), centred, and
# its smallest size; the splash over the main window; the keyboard focus back on the main
# window after the splash, the About window and a message box have closed, with no click on it;
# a message box centred on the screen as it is framed; and the import window's outer size, its
# smallest size and the place of its Cancel button.
# Usage: editor_desktop_smoke.sh path/to/KarvoEditor openbox|none
set -euo pipefail
SMOKE_NAME="editor_desktop_smoke ($2)"
EDITOR=$(realpath "${1:?usage: $0 path/to/KarvoEditor openbox|none}")
WM=${2:?usage: $0 path/to/KarvoEditor openbox|none}
source "$(dirname "$0")/desktop.sh"

if [ "${3:-}" != "--inside" ]; then
  require_tools xvfb-run xdotool xwininfo xprop
  [ "$WM" = none ] || require_tools "$WM"
  on_virtual_display "$0" "$EDITOR" "$WM" --inside
fi

export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP  # Qt's own dialogs
start_desktop "$WM"

outer_is() { [ "$(outer_size "$MAIN")" = "$1" ]; }
window_outer_is() { [ "$(outer_size "$1")" = "$2" ]; }
# How far a window's outer frame is from the centre of the 1024 x 768 screen: "DX DY".
off_centre() {
  local size l r t b x y
  size=$(outer_size "$1")
  read -r l r t b <<<"$(frame_extents "$1")"
  read -r x y <<<"$(inner_origin "$1")"
  echo "$((x - ${l:-0} - (1024 - ${size%x*}) / 2)) $((y - ${t:-0} - (768 - ${size#*x}) / 2))"
}
centred() {
  local dx dy
  read -r dx dy <<<"$(off_centre "$1")"
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
focus_on_main() { [ "$(focused_window)" = "$MAIN" ]; }

# Starts the editor and waits for its main window and the splash.
start_with_splash() {
  start_editor
  wait_window MAIN 20 window_named '^Karvo Editor$'
  wait_window SPLASH 10 window_sized 635x403
}

# Closes the splash (or the About window) with its button, top right.
close_picture_window() {
  click_in "$1" 616 16
  wait_until 5 window_gone "$1" || fail "the close button did not close window $1"
}

# Escape, pressed with no window focused by the test, must reach the main window: it ends the
# program.
escape_reaches_main_window() {
  wait_until 3 focus_on_main || fail "after $1 the keyboard focus is on $(focused_window), not $MAIN"
  xdotool key Escape
  expect_exit 5 "Escape after $1 did not reach the main window"
  say "after $1, Escape reached the main window"
}

# 1. The splash over the main window; the main window's outer size, place and smallest size;
#    the keys once the splash has closed itself.
start_with_splash
if [ "$WM" != none ]; then
  # The window manager's stacking order, bottom to top, as decimal ids.
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | while read -r id; do
    printf '%d\n' "$id"
  done)
  place() { grep -n -x "$1" <<<"$stacking" | cut -d: -f1; }
  [ -n "$(place "$MAIN")" ] && [ -n "$(place "$SPLASH")" ] &&
    [ "$(place "$SPLASH")" -gt "$(place "$MAIN")" ] ||
    fail "the splash is not over the main window (stacking, bottom up: $(echo $stacking))"
  say "the splash shows over the main window"
fi

wait_until 5 outer_is 572x349 ||
  fail "the main window's outer size is $(outer_size "$MAIN") (frame: $(frame_extents "$MAIN"))"
read -r l r t b <<<"$(frame_extents "$MAIN")"
read -r x y <<<"$(inner_origin "$MAIN")"
dx=$((x - ${l:-0} - (1024 - 572) / 2))
dy=$((y - ${t:-0} - (768 - 349) / 2))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "the main window is off centre by $dx,$dy"
say "outer size 572x349 (frame: ${l:-0},${r:-0},${t:-0},${b:-0}), centred"

wait_until 8 window_gone "$SPLASH" || fail "the splash did not close by itself"
if [ "$WM" != none ]; then
  # The window manager holds the smallest size given by the program.
  xdotool windowsize "$MAIN" 200 150
  sleep 0.5
  [ "$(outer_size "$MAIN")" = 450x320 ] ||
    fail "resized to 200x150, the outer size is $(outer_size "$MAIN"), not the smallest 450x320"
  say "the smallest outer size 450x320 holds"
fi
escape_reaches_main_window "the splash"

# 2. The About window, closed with its button.
start_with_splash
close_picture_window "$SPLASH"
click_in "$MAIN" 358 22  # About
wait_window ABOUT 10 window_sized 635x403
close_picture_window "$ABOUT"
escape_reaches_main_window "the About window"

# 3. A message box ("This is not a def file!"), closed with Enter.
start_with_splash
close_picture_window "$SPLASH"
click_in "$MAIN" 23 22  # Open
wait_window DIALOG 10 window_named '^Open Karvo def file$'
sleep 0.3
xdotool type --delay 20 notes.txt
xdotool key Return
wait_window BOX 10 window_named '^Error$'
wait_until 3 centred "$BOX" || fail "the message box is off centre by $(off_centre "$BOX")"
say "the message box is centred (frame: $(frame_extents "$BOX"))"
xdotool key Return
wait_until 5 window_gone "$BOX" || fail "Enter did not close the message box"
escape_reaches_main_window "a message box"

# Import (Ctrl+I) from table.def, typed into the file dialog; the import window in $IMPORT.
open_import_window() {
  xdotool key ctrl+i
  wait_window DIALOG 10 window_named '^Open Karvo def file$'
  sleep 0.5
  xdotool type --delay 20 "$WORKDIR/table.def"
  xdotool key Return
  wait_window IMPORT 10 window_named '^Import strings$'
}

# 4. The import window: outer size 586x381 and centred the first time, at least 400x200; its
#    Cancel button's left edge at (586 div 3) x 2 = 390.
write_table "$WORKDIR/table.def" "one" "two" "EndOfFile!"
start_with_splash
close_picture_window "$SPLASH"
open_by_keys "$WORKDIR/table.def"
open_import_window
wait_until 5 window_outer_is "$IMPORT" 586x381 ||
  fail "the import window's outer size is $(outer_size "$IMPORT") (frame: $(frame_extents "$IMPORT"))"
wait_until 3 centred "$IMPORT" || fail "the import window is off centre by $(off_centre "$IMPORT")"
say "the import window's outer size is 586x381, centred"
size=$(inner_size "$IMPORT")
cancel_y=$((${size#*x} - 43 + 21))
click_in "$IMPORT" 389 "$cancel_y"
sleep 0.5
window_gone "$IMPORT" && fail "a click left of the Cancel button's place (390) closed the window"
click_in "$IMPORT" 391 "$cancel_y"
wait_until 5 window_gone "$IMPORT" || fail "Cancel is not at 390 in the import window"
say "Cancel stands at 390"
if [ "$WM" != none ]; then
  open_import_window
  xdotool windowsize "$IMPORT" 100 100
  wait_until 3 window_outer_is "$IMPORT" 400x200 ||
    fail "resized to 100x100, the import window's outer size is $(outer_size "$IMPORT"), not 400x200"
  say "the import window's smallest outer size 400x200 holds"
fi
