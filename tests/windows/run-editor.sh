#!/usr/bin/env bash
# The release's KarvoEditor.exe (from the zip, stripped, as a user unpacks it) under Wine on a
# virtual X display with a window manager (openbox), in windows-1252, driven by keyboard alone
# as a user would, through Windows' own dialogs (Wine's):
# - the main window's outer size, as Windows gives it, is 572 x 349;
# - a file that is not a ".def" file and one that does not exist give their error boxes;
# - a table in a folder named "Café" is opened, a row found by the search window and edited
#   ("No matches found" for a text no row holds), and saved;
# - a row is imported from a second table through the import window, the About window opens
#   and closes;
# - saving over the saved table asks first (Windows' own question): No keeps the file, Yes
#   replaces it;
# - each saved file is byte for byte what the Linux deftool builds from the same lines, and
#   the folder holds nothing else;
# - the registry is as it was before the session: the editor keeps no settings.
# Usage: run-editor.sh [build-windows] [path/to/linux/deftool]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build-windows}")
deftool=$(realpath "${2:-build/src/deftool/deftool}")
SMOKE_NAME=windows_editor
source "$here/../smoke/desktop.sh"
source "$here/wine.sh"
source "$here/windows-dlls.sh"
WINDOW_REPORT=$build/tests/windows/karvo_window_report.exe

if [ "${3:-}" != "--inside" ]; then
  require_tools wine xvfb-run xdotool xwininfo xprop openbox python3 x86_64-w64-mingw32-objdump
  [ -f "$WINDOW_REPORT" ] || fail "$WINDOW_REPORT is missing: run make windows first"
  [ -x "$deftool" ] || fail "$deftool is missing: run make build first"
  on_virtual_display "$0" "$build" "$deftool" --inside
fi

# In C.UTF-8, whose code page Wine takes: windows-1252, as the Linux deftool's in C.
begin_desktop_session "$build"
EDITOR=$RELEASE/KarvoEditor.exe
expect_windows_dlls_only "$EDITOR"
expect_windows_dlls_only "$RELEASE/deftool.exe"

# The tables, in a folder whose name is no ASCII: the dialogs' paths must reach the file layer
# whole. The editor starts in it, where the dialogs open (xdotool can't type such a name to
# Wine).
tables=$WORKDIR/Caf$(printf '\xc3\xa9')
mkdir "$tables"
table "$tables/in.def" "100|Alpha" "101|Café \\x81" "102|Gamma" "103|EndOfFile!"
table "$tables/other.def" "200|One" "201|Two"
# After the search and its edit; then after the import of the other table's first row.
table "$WORKDIR/edited.def" "100|Alpha" "101|Café \\x81" "102|Omega" "103|EndOfFile!"
table "$WORKDIR/imported.def" "100|One" "101|Café \\x81" "102|Omega" "103|EndOfFile!"

# The registry before the session, and after it: the same but for what Windows' own file dialogs
# keep for every program (the folder each program last used them in, under ComDlg32), and the
# key Wine's shell makes when it first reads its settings there (Windows has it from the start).
snapshot() {
  registry_snapshot "$1" '[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32' \
    '[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced]'
}
snapshot "$WORKDIR/registry-before.txt"
start_release_editor "$tables"

# The start size is the window's outer size as Windows counts it (its visible frame included).
size=$(windows_report | awk -F'\t' '$1 == "Karvo Editor" { print $2 }')
[ "$size" = "572x349" ] || fail "the main window's outer size is $size, not 572x349: $(windows_report)"
say "main window: outer size $size"
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true

# expect_box TITLE WHAT: an error or message box of this title appears; Return closes it.
expect_box() {
  local box
  wait_window box 20 window_named "^$1\$"
  keys Return
  wait_until 10 window_gone "$box" || fail "Return did not close the box \"$1\" ($2)"
}

open_file notes.txt
expect_box Error "a file that is not a .def file"
open_file missing.def
expect_box Karvoeditor "a file that does not exist"
say "error boxes for notes.txt (not a def file) and missing.def (not found)"

open_file in.def
sleep 1
# Alt+F4 on the search window closes it alone.
close_search() {
  xdotool windowfocus --sync "$SEARCH" 2>/dev/null || true
  keys alt+F4
  wait_until 10 window_gone "$SEARCH" || fail "Alt+F4 did not close the search window"
  editor_running || fail "Alt+F4 on the search window closed the editor"
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
}
# The search window finds "Gamma", which the edit box then shows: typed over and validated.
keys ctrl+f
wait_window SEARCH 10 window_named '^Searching in string table$'
sleep 0.5
type_text gam
keys Return
close_search
keys Tab ctrl+a
type_text Omega
keys ctrl+Return
# A text no row holds.
keys ctrl+f
wait_window SEARCH 10 window_named '^Searching in string table$'
sleep 0.5
keys ctrl+a
type_text zzz
keys Return
expect_box Information "a search for a text no row holds"
close_search
say "the search found Gamma, which was edited; zzz found nothing"

save_as out
wait_until 20 window_gone "$SAVE" || fail "the save dialog stayed open"
wait_until 20 test -s "$tables/out.def" || fail "nothing saved as out.def"
cmp -s "$tables/out.def" "$WORKDIR/edited.def" ||
  fail "out.def is not the edited table: $(LC_ALL=C "$deftool" dump "$tables/out.def" | tr '\t\n' ' ;')"
say "saved out.def: the found row edited, the other texts byte for byte"

# The import window takes the other table's first row (selected when it opens).
keys ctrl+i
wait_window dialog 20 window_named '^Open Karvo def file$'
sleep 0.5
type_text other.def
keys Return
wait_window IMPORT 20 window_named '^Import strings'
sleep 0.5
keys Tab Return
wait_until 10 window_gone "$IMPORT" || fail "the import window stayed open"
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true

# About, closed with Alt+F4.
keys F1
wait_window ABOUT 10 window_sized 635x403
xdotool windowfocus --sync "$ABOUT" 2>/dev/null || true
keys alt+F4
wait_until 10 window_gone "$ABOUT" || fail "Alt+F4 did not close the About window"
editor_running || fail "Alt+F4 on the About window closed the editor"
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
say "imported row 1 from other.def; About opened and closed"

# Saving over out.def asks first, in Windows' own words ("... already exists. Do you want to
# replace it?", a box of the dialog's): No keeps the file (and the dialog).
question() {
  windows_report | awk -F'\t' '/^[^\t]/ { box = ($1 == "Saving def file..." && $4 == "#32770") }
                                 box && /already exists/ { found = 1 } END { exit !found }'
}
save_as out
wait_until 20 question || fail "no question before out.def was replaced: $(windows_report)"
keys n
sleep 1
cmp -s "$tables/out.def" "$WORKDIR/edited.def" || fail "No replaced out.def"
window_gone "$SAVE" && fail "after No the save dialog closed"
keys Escape
wait_until 10 window_gone "$SAVE" || fail "Escape did not cancel the save dialog"
cmp -s "$tables/out.def" "$WORKDIR/edited.def" || fail "cancelling the save changed out.def"
# Yes replaces it.
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
save_as out
wait_until 20 question || fail "no question before out.def was replaced"
keys y
wait_until 20 window_gone "$SAVE" || fail "after Yes the save dialog stayed open"
wait_until 20 cmp -s "$tables/out.def" "$WORKDIR/imported.def" ||
  fail "Yes did not replace out.def with the imported table: $(LC_ALL=C "$deftool" dump "$tables/out.def" | tr '\t\n' ' ;')"
say "saving over out.def asked first: No kept it, Yes replaced it"

xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
keys Escape
expect_exit 20 "Escape did not close the editor"

# Nothing else in the folder (no temporary file of a save), nothing in the registry.
[ "$(ls -A "$tables" | tr '\n' ' ')" = "in.def other.def out.def " ] ||
  fail "the folder holds more than the tables: $(ls -A "$tables")"
snapshot "$WORKDIR/registry-after.txt"
expect_same_registry "$WORKDIR/registry-before.txt" "$WORKDIR/registry-after.txt" \
  "a session with every dialog"
say "nothing left in the folder or the registry; passed"
