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
start_desktop

texts=(Alpha Beta "Caf$(printf '\xc3\xa9')" "EndOfFile!")
write_table "$WORKDIR/strings.def" "${texts[@]}"

start_editor
wait_for_main_window
open_by_keys "$WORKDIR/strings.def"
sleep 0.5

/usr/bin/python3 "$HERE/atspi_check.py" "$EDITOR_PID" "${texts[@]}" ||
  fail "the editor does not read as it should through AT-SPI"

xdotool key Escape
expect_exit 5 "Escape did not close the editor"
