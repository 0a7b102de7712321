#!/usr/bin/env bash
# Smoke test of Save as with the desktop's native file dialog (GTK's, as on GNOME, Xfce, MATE,
# Cinnamon and LXDE), driven with the keyboard under a window manager on a virtual X display.
# GTK's dialog asks about replacing a file before Qt adds the default extension: a name typed
# without ".def" must still never replace the ".def" file without a question, and each
# replacement is asked about exactly once. Skipped (77) where Qt's GTK platform theme is
# missing. Usage: native_save_dialog_smoke.sh path/to/KarvoEditor path/to/table.def
set -euo pipefail
SMOKE_NAME=native_save_dialog_smoke
EDITOR=$(realpath "${1:?usage: $0 path/to/KarvoEditor path/to/table.def}")
TABLE=$(realpath "${2:?usage: $0 path/to/KarvoEditor path/to/table.def}")
source "$(dirname "$0")/desktop.sh"

if [ "${3:-}" != "--inside" ]; then
  require_tools xvfb-run xdotool xwininfo xprop openbox
  on_virtual_display "$0" "$EDITOR" "$TABLE" --inside
fi

export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
start_desktop

cp "$TABLE" "$WORKDIR/source.def"
printf 'the old victim\n' >"$WORKDIR/victim.orig"
cp "$WORKDIR/victim.orig" "$WORKDIR/victim.def"

is_gtk_window() { xprop -id "$1" 2>/dev/null | grep -q '^_GTK_THEME_VARIANT'; }
# The editor's visible windows with this exact title, GTK's or Qt's.
windows_titled() {
  xdotool search --all --onlyvisible --pid "$EDITOR_PID" --name "^$1\$" 2>/dev/null || true
}
gtk_window_titled() {
  local w
  for w in $(windows_titled "$1"); do is_gtk_window "$w" && echo "$w" && return; done
  return 0
}
# A question box of ours: a Qt window with the save dialog's title.
question() {
  local w
  for w in $(windows_titled 'Saving def file\.\.\.'); do is_gtk_window "$w" || { echo "$w" && return; }; done
  return 0
}
no_question() { [ -z "$(question)" ]; }
# GTK's own question: a GTK window other than its file chooser.
gtk_question() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$EDITOR_PID" --name '.*' 2>/dev/null || true); do
    is_gtk_window "$w" && ! xprop -id "$w" WM_WINDOW_ROLE | grep -q GtkFileChooserDialog &&
      echo "$w" && return
  done
  return 0
}
same_file() { cmp -s "$1" "$2"; }

start_editor
wait_window MAIN 20 window_named '^Karvo Editor$'
wait_window SPLASH 10 window_sized 635x403
click_in "$SPLASH" 616 16
wait_until 5 window_gone "$SPLASH" || fail "the splash's close button did not close it"

# Open the table through GTK's open dialog.
click_in "$MAIN" 23 22
wait_window OPEN 10 window_named '^Open Karvo def file$'
if ! is_gtk_window "$OPEN"; then
  say "Qt's GTK platform theme is not available here: skipped"
  exit 77
fi
sleep 0.5
xdotool type --delay 20 "$WORKDIR/source.def"
xdotool key Return
wait_until 10 window_gone "$OPEN" || fail "the open dialog did not close"
sleep 0.5

# save_as NAME: Save as, NAME typed into GTK's save dialog, Enter.
save_as() {
  click_in "$MAIN" 68 22
  wait_window SAVE 10 gtk_window_titled 'Saving def file\.\.\.'
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  sleep 0.3
  xdotool key Return
  wait_until 10 window_gone "$SAVE" || fail "the save dialog did not close on \"$1\""
}

# A new name without the extension: saved with it, no question.
save_as fresh
wait_until 10 test -s "$WORKDIR/fresh.def" || fail "\"fresh\" was not saved as fresh.def"
sleep 1
no_question || fail "a question came for a new file"
say "\"fresh\" saved as fresh.def without a question"

# "victim" with victim.def there: one question; No keeps the file.
save_as victim
if ! wait_until 5 test -n "$(question)"; then
  same_file "$WORKDIR/victim.def" "$WORKDIR/victim.orig" && state="left as it was" ||
    state="replaced"
  fail "\"victim\" with victim.def there: no question came, and victim.def was $state"
fi
BOX=$(question)
sleep 0.3
xdotool key n
wait_until 5 window_gone "$BOX" || fail "n did not answer the question"
sleep 1
no_question || fail "a second question came"
same_file "$WORKDIR/victim.def" "$WORKDIR/victim.orig" || fail "victim.def changed after No"
say "\"victim\": asked once; No left victim.def as it was"

# Again, Yes: replaced.
save_as victim
wait_window BOX 5 question
sleep 0.3
xdotool key y
wait_until 5 window_gone "$BOX" || fail "y did not answer the question"
wait_until 10 same_file "$WORKDIR/victim.def" "$WORKDIR/fresh.def" || fail "Yes did not save victim.def"
sleep 1
no_question || fail "a second question came"
say "\"victim\": asked once; Yes saved victim.def"

# "victim.def" typed in full: GTK's dialog asks itself, and nothing asks again.
cp "$WORKDIR/victim.orig" "$WORKDIR/victim.def"
click_in "$MAIN" 68 22
wait_window SAVE 10 gtk_window_titled 'Saving def file\.\.\.'
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 victim.def
sleep 0.3
xdotool key Return
wait_window ASK 5 gtk_question
sleep 0.3
xdotool key alt+r  # Replace
wait_until 10 same_file "$WORKDIR/victim.def" "$WORKDIR/fresh.def" || fail "victim.def was not replaced"
sleep 1
no_question || fail "a second question came after GTK's own"
say "\"victim.def\": GTK's dialog asked once; replaced"

xdotool key Escape
expect_exit 5 "Escape did not close the editor"
