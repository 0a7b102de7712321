#!/usr/bin/env bash
# Smoke test of the button pictures on a light and a dark desktop theme (GTK's Adwaita and
# Adwaita:dark, through Qt's GTK platform theme): the real editor on a virtual X display under
# openbox, every button enabled, the main and the search window screenshot, and
# picture_contrast.py checks that each picture's outline shows against the button face.
# Skipped (77) where Qt's GTK platform theme is missing.
# Usage: pictures_smoke.sh path/to/KarvoEditor path/to/assets
set -euo pipefail
SMOKE_NAME=pictures_smoke
EDITOR=$(realpath "${1:?usage: $0 path/to/KarvoEditor path/to/assets}")
ASSETS=$(realpath "${2:?usage: $0 path/to/KarvoEditor path/to/assets}")
HERE=$(dirname "$(realpath "$0")")
source "$HERE/desktop.sh"

if [ "${3:-}" != "--inside" ]; then
  require_tools xvfb-run xdotool xwininfo xprop openbox import convert python3
  if ! ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1; then
    say "Qt's GTK platform theme is not installed: skipped"
    exit 77
  fi
  on_virtual_display "$0" "$EDITOR" "$ASSETS" --inside
fi

export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
start_desktop

write_table "$WORKDIR/strings.def" Alpha Beta "EndOfFile!"

for theme in light dark; do
  gtk_theme=Adwaita
  [ "$theme" = dark ] && gtk_theme=Adwaita:dark
  start_editor GTK_THEME="$gtk_theme"
  wait_for_main_window
  # Every button enabled: a table opened, and a key typed in the edit box (Undo).
  open_by_keys "$WORKDIR/strings.def"
  xdotool key Down Tab x
  xdotool mousemove 0 0  # no button under the mouse
  sleep 0.5
  import -window "$MAIN" -depth 8 "PPM:$WORKDIR/main-$theme.ppm"
  xdotool key ctrl+f
  wait_window SEARCH 10 window_named '^Searching in string table$'
  sleep 0.5
  import -window "$SEARCH" -depth 8 "PPM:$WORKDIR/search-$theme.ppm"
  xdotool key alt+F4
  wait_until 5 window_gone "$SEARCH" || fail "Alt+F4 did not close the search window"
  wait_until 3 focus_on "$MAIN" || fail "after the search window the focus is not on the main window"
  xdotool key Escape
  expect_exit 5 "Escape did not close the editor"

  python3 "$HERE/picture_contrast.py" "$ASSETS" "$WORKDIR/main-$theme.ppm" \
    "$WORKDIR/search-$theme.ppm" "$theme" || fail "pictures not readable on the $theme theme"
  say "every picture reads on the $theme theme"
done
