#!/usr/bin/env bash
# Smoke test of KarvoEditor.exe under Wine on a virtual X display with a window manager
# (openbox): the window "Karvo Editor" appears; a table is opened through the native Open
# dialog (Wine's), its first text is edited and the table saved through the native Save dialog;
# the saved file must be the bytes the Linux deftool builds from the same lines.
# Usage: run-editor.sh [build-windows] [path/to/linux/deftool]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build-windows}")
deftool=$(realpath "${2:-build/src/deftool/deftool}")
EDITOR=$build/src/KarvoEditor/KarvoEditor.exe
SMOKE_NAME=windows_editor
source "$here/../smoke/desktop.sh"
source "$here/windows-dlls.sh"

if [ "${3:-}" != "--inside" ]; then
  require_tools wine xvfb-run xdotool xwininfo xprop openbox
  [ -f "$EDITOR" ] || fail "$EDITOR is missing: run make windows first"
  [ -x "$deftool" ] || fail "$deftool is missing: run make build first"
  require_tools x86_64-w64-mingw32-objdump
  expect_windows_dlls_only "$EDITOR"
  expect_windows_dlls_only "$build/src/deftool/deftool.exe"
  on_virtual_display "$0" "$build" "$deftool" --inside
fi

WORKDIR=$(mktemp -d)
trap 'kill "${EDITOR_PID:-}" 2>/dev/null || true; wineserver -k 2>/dev/null || true
      kill "${WM_PID:-}" 2>/dev/null || true; rm -rf "$WORKDIR"' EXIT
export WINEPREFIX=$WORKDIR/wine WINEDEBUG=-all
# No prompts to install Wine's Mono and Gecko while the prefix is made: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The code page Wine takes from this locale: windows-1252, as the Linux deftool's in C.
export LC_ALL=C.UTF-8
started=$(date +%s)
wineboot --init >"$WORKDIR/wineboot.txt" 2>&1 || fail "wineboot failed: $(cat "$WORKDIR/wineboot.txt")"
wineserver -w
say "Wine prefix made in $(($(date +%s) - started)) s"
start_window_manager

# The table and the one the edit must give, built by the Linux deftool from their lines.
# A folder whose name is no ASCII: the dialogs' paths must reach the file layer whole. The
# editor starts in it, where the dialogs open: xdotool can't type such a name to Wine.
tables=$WORKDIR/Caf$(printf '\xc3\xa9')
mkdir "$tables"
printf '0001\t100\t0\tAlpha\n0002\t101\t0\tCaf\xc3\xa9 \\x81\n0003\t102\t0\tEndOfFile!\n' \
  >"$WORKDIR/in.tsv"
sed 's/\tAlpha$/\tOmega/' "$WORKDIR/in.tsv" >"$WORKDIR/want.tsv"
LC_ALL=C "$deftool" build --utf8 "$WORKDIR/in.tsv" "$tables/in.def"
LC_ALL=C "$deftool" build --utf8 "$WORKDIR/want.tsv" "$WORKDIR/want.def"

EDITOR_OUT=$WORKDIR/editor-out.txt
(cd "$tables" && exec wine "$EDITOR") >"$EDITOR_OUT" 2>&1 &
EDITOR_PID=$!
wait_window MAIN 60 window_named '^Karvo Editor$'
wait_window SPLASH 20 window_sized 635x403
wait_until 10 window_gone "$SPLASH" || fail "the splash did not close by itself"
sleep 1

xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key ctrl+o
wait_window dialog 20 window_named '^Open Karvo def file$'
sleep 1
xdotool type --delay 20 in.def
xdotool key Return
wait_until 20 window_gone "$dialog" || fail "the open dialog stayed"
sleep 2

# The first text into the edit box, then the word typed over it and validated.
size=$(inner_size "$MAIN")
width=${size%x*} height=${size#*x}
say "main window $size"
click_in "$MAIN" 250 98
sleep 0.5
click_in "$MAIN" 100 $((height - 89 + 35))
xdotool key ctrl+a
xdotool type --delay 50 Omega
sleep 0.5
click_in "$MAIN" $((width - 30)) $((height - 56))
sleep 0.5

xdotool key ctrl+s
wait_window dialog 20 window_named '^Saving def file\.\.\.$'
sleep 1
xdotool type --delay 20 out.def
xdotool key Return
wait_until 20 test -s "$tables/out.def" || fail "nothing saved"
sleep 1
if [ -n "${KARVO_EDITOR_SCREENSHOT:-}" ] && command -v import >/dev/null; then
  import -window root "$KARVO_EDITOR_SCREENSHOT"
fi
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key Escape
expect_exit 20 "Escape did not close the editor"

cmp -s "$tables/out.def" "$WORKDIR/want.def" ||
  fail "the saved table differs from the Linux deftool's: $(LC_ALL=C "$deftool" dump "$tables/out.def" | tr '\t\n' ' ;')"
# Nothing else was left in the folder (no temporary file of the save).
[ "$(ls -A "$tables" | tr '\n' ' ')" = "in.def out.def " ] ||
  fail "the folder holds more than the two tables: $(ls -A "$tables")"
say "opened, edited and saved as the Linux deftool builds it; passed"
