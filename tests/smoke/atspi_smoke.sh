#!/usr/bin/env bash
# Smoke test of what a screen reader gets from the real editor: on a virtual X display under
# openbox, inside a D-Bus session of its own with the accessibility bus (at-spi2-core), a table
# is opened by keys, and atspi_check.py reads the editor through AT-SPI as Orca would.
# Usage: atspi_smoke.sh path/to/KarvoEditor
set -euo pipefail
SMOKE_NAME=atspi_smoke
EDITOR=$(realpath "${1:?usage: $0 path/to/KarvoEditor}")
HERE=$(dirname "$(realpath "$0")")
source "$HERE/desktop.sh"

case "${2:-}" in
  "")
    require_tools xvfb-run dbus-run-session xdotool xwininfo xprop openbox
    [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is not installed"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
    on_virtual_display "$0" "$EDITOR" --display
    ;;
  --display)
    # A session bus of our own; the accessibility bus starts on it when first asked for.
    exec dbus-run-session -- "$0" "$EDITOR" --inside
    ;;
esac

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP NO_AT_BRIDGE
WORKDIR=$(mktemp -d)
trap '[ -n "${EDITOR_PID:-}" ] && kill "$EDITOR_PID" 2>/dev/null; [ -n "${WM_PID:-}" ] && kill "$WM_PID"; rm -rf "$WORKDIR"' EXIT
start_window_manager

texts=(Alpha Beta "Caf$(printf '\xc3\xa9')" "EndOfFile!")
python3 - "$WORKDIR/strings.def" "${texts[@]}" <<'PY'
import struct, sys
path, texts = sys.argv[1], sys.argv[2:]
index, body, pos = b"", b"", 8 * (len(texts) + 1)
for i, t in enumerate(texts):
    b = t.encode("cp1252")
    index += struct.pack("<ii", 501 + i, pos)
    pos += len(b) + 1
    body += b + b"\0"
open(path, "wb").write(struct.pack("<ii", len(texts), 0) + index + body)
PY

focus_on() { [ "$(focused_window)" = "$1" ]; }

start_editor
wait_window MAIN 20 window_named '^Karvo Editor$'
wait_window SPLASH 10 window_sized 635x403
wait_until 8 window_gone "$SPLASH" || fail "the splash did not close by itself"
wait_until 3 focus_on "$MAIN" || fail "after the splash the focus is on $(focused_window), not $MAIN"
xdotool key ctrl+o
wait_window OPEN 10 window_named '^Open Karvo def file$'
sleep 0.5
xdotool type --delay 40 "$WORKDIR/strings.def"
xdotool key Return
wait_until 10 window_gone "$OPEN" || fail "the open dialog did not close"
wait_until 3 focus_on "$MAIN" || fail "after the open dialog the focus is not on the main window"
sleep 0.5

/usr/bin/python3 "$HERE/atspi_check.py" "$EDITOR_PID" "${texts[@]}" ||
  fail "the editor does not read as it should through AT-SPI"

xdotool key Escape
expect_exit 5 "Escape did not close the editor"
