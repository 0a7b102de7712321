#!/usr/bin/env bash
# Smoke test of the whole job by keyboard alone (xdotool keys, no mouse event), on a virtual X
# display under openbox: open a table (Ctrl+O), change two rows in the edit box and validate
# them (Tab, Ctrl+Return), find a row in the search window (Ctrl+F, Return) and close it
# (Alt+F4), save the table (Ctrl+S), show the About window (F1) and close it (Alt+F4), and
# quit (Escape). The saved file must hold exactly the changed table, and the editor, started
# with a fresh home folder and no D-Bus session bus, must have left nothing in its
# configuration folder, started no bus of its own (dbus-launch writes ~/.dbus) and left no
# process behind.
# Usage: keyboard_smoke.sh path/to/KarvoEditor
set -euo pipefail
SMOKE_NAME=keyboard_smoke
EDITOR=$(realpath "${1:?usage: $0 path/to/KarvoEditor}")
source "$(dirname "$0")/desktop.sh"

if [ "${2:-}" != "--inside" ]; then
  require_tools xvfb-run xdotool xwininfo xprop openbox python3
  on_virtual_display "$0" "$EDITOR" --inside
fi

export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP  # Qt's own file dialogs
start_desktop

write_table "$WORKDIR/strings.def" Alpha Beta Gamma Delta "EndOfFile!"
write_table "$WORKDIR/expected.def" Alpha Bravo Gamma Dora "EndOfFile!"
mkdir "$WORKDIR/home"
mkdir -m 700 "$WORKDIR/runtime"  # the user's runtime folder, with no bus in it

keys() {
  xdotool key --delay 60 "$@"
  sleep 0.3
}
type_text() {
  xdotool type --delay 40 "$1"
  sleep 0.3
}

start_editor -u XDG_CONFIG_HOME -u DBUS_SESSION_BUS_ADDRESS HOME="$WORKDIR/home" \
  XDG_RUNTIME_DIR="$WORKDIR/runtime"
wait_for_main_window

# Open, by Ctrl+O and the path typed into the dialog.
open_by_keys "$WORKDIR/strings.def"
say "opened strings.def by Ctrl+O"

# Row 2 in the edit box: Down in the table, Tab to the box, the new text, Ctrl+Return.
keys Down Tab ctrl+a
type_text Bravo
keys ctrl+Return

# Row 4 found by the search window, then changed the same way.
keys ctrl+f
wait_window SEARCH 10 window_named '^Searching in string table$'
wait_until 3 focus_on "$SEARCH" || fail "the search window did not take the focus"
type_text Delta
keys Return
keys alt+F4
wait_until 5 window_gone "$SEARCH" || fail "Alt+F4 did not close the search window"
wait_until 3 focus_on "$MAIN" || fail "after the search window the focus is not on the main window"
keys ctrl+a
type_text Dora
keys ctrl+Return
say "rows 2 and 4 changed in the edit box; the search window opened and closed by keys"

# Save as, by Ctrl+S and a name typed without its extension.
keys ctrl+s
wait_window SAVE 10 window_named '^Saving def file\.\.\.$'
sleep 0.5
type_text saved
keys Return
wait_until 10 window_gone "$SAVE" || fail "the save dialog did not close"
wait_until 10 test -s "$WORKDIR/saved.def" || fail "nothing was saved as saved.def"
wait_until 3 focus_on "$MAIN" || fail "after the save dialog the focus is not on the main window"

# The About window: F1, closed by the window manager's Alt+F4 (it takes no keys itself).
keys F1
wait_window ABOUT 10 window_sized 635x403
wait_until 3 focus_on "$ABOUT" || fail "the About window did not take the focus"
keys alt+F4
wait_until 5 window_gone "$ABOUT" || fail "Alt+F4 did not close the About window"
wait_until 3 focus_on "$MAIN" || fail "after the About window the focus is not on the main window"

keys Escape
expect_exit 5 "Escape did not close the editor"

cmp "$WORKDIR/saved.def" "$WORKDIR/expected.def" ||
  fail "saved.def is not the table with rows 2 and 4 changed: $(od -c "$WORKDIR/saved.def" | head -20)"
say "saved.def holds the changed table, byte for byte"

left=$(find "$WORKDIR/home" -mindepth 1 \( -path "$WORKDIR/home/.config" -o -path "$WORKDIR/home/.config/*" \) -print)
[ -z "$left" ] || fail "the editor left this in its configuration folder: $left"
say "nothing left in the configuration folder"

[ ! -e "$WORKDIR/home/.dbus" ] || fail "the editor started a D-Bus session bus of its own (~/.dbus)"
for pid in $(pgrep -u "$(id -u)" . || true); do
  if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "HOME=$WORKDIR/home"; then
    fail "the editor left a process running: $(ps -o pid=,args= -p "$pid")"
  fi
done
say "no session bus started, no process left"
