#!/usr/bin/env bash
# Smoke test of the real editor in a translator's language, on a virtual X display under a
# window manager: started with LC_CTYPE=ru_RU.UTF-8 (an English desktop otherwise), it opens a
# table in windows-1251, takes a Cyrillic word typed into the edit box and validated, and saves
# it as windows-1251 bytes, every other text as it was; the same with ja_JP.UTF-8, windows-932
# and a Japanese word. The locales need not be installed: the code page follows their names.
# Usage: editor_language_smoke.sh path/to/KarvoEditor
set -euo pipefail
SMOKE_NAME=editor_language_smoke
EDITOR=$(realpath "${1:?usage: $0 path/to/KarvoEditor}")
source "$(dirname "$0")/desktop.sh"

if [ "${2:-}" != "--inside" ]; then
  require_tools xvfb-run xdotool xwininfo xprop openbox python3 setxkbmap xkbcomp
  on_virtual_display "$0" "$EDITOR" --inside
fi

export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
unset QT_QPA_PLATFORMTHEME
start_desktop

# load_keys TEXT: the US keyboard layout with each other character of TEXT on a key of its own
# (F13 on), loaded before the editor starts: xdotool then finds every character on the keyboard.
# (For one it doesn't find, it changes the layout for that key alone and back at once, and the
# editor may read the key with either layout.)
load_keys() {
  local lines
  lines=$(python3 -c '
import sys
chars = sorted(set(sys.argv[1]) - set(map(chr, range(0x20, 0x7F))))
if len(chars) > 12:
    sys.exit("more than twelve characters to put on keys")
for i, c in enumerate(chars):
    print("key <FK%02d> { [ U%04X ] };" % (13 + i, ord(c)))
' "$1")
  load_keymap_with "$lines"
}

# try_language LOCALE CODEC TYPED TEXT...: opens a table of TEXT... in an editor started in
# LOCALE, types TYPED over the first text, validates, saves, and checks the saved table.
try_language() {
  local locale=$1 codec=$2 typed=$3
  shift 3
  make_table "$WORKDIR/in.def" "$codec" "$@"
  make_table "$WORKDIR/want.def" "$codec" "$typed" "${@:2}"
  rm -f "$WORKDIR/out.def"
  load_keys "$typed"

  start_editor -u LC_ALL LANG=en_US.UTF-8 LC_CTYPE="$locale"
  wait_window MAIN 20 window_named '^Karvo Editor$'
  wait_window SPLASH 10 window_sized 635x403
  click_in "$SPLASH" 616 16
  wait_until 5 window_gone "$SPLASH" || fail "the splash's close button did not close it"

  # Open, through Qt's own file dialog.
  click_in "$MAIN" 23 22
  local dialog
  wait_window dialog 10 window_named '^Open Karvo def file$'
  xdotool type --delay 10 "$WORKDIR/in.def"
  xdotool key Return
  wait_until 10 window_gone "$dialog" || fail "the open dialog stayed"
  sleep 0.5

  # The first text into the edit box, then the word typed over it and validated.
  select_first_text
  xdotool type --delay 50 "$typed"
  sleep 0.5
  click_validate
  sleep 0.3

  # Save as, through Qt's own file dialog.
  click_in "$MAIN" 68 22
  wait_window dialog 10 window_named '^Saving def file\.\.\.$'
  xdotool type --delay 10 "$WORKDIR/out.def"
  xdotool key Return
  wait_until 10 test -s "$WORKDIR/out.def" || fail "$locale: nothing saved"
  sleep 0.3
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  xdotool key Escape
  expect_exit 10 "$locale: Escape did not close the editor"

  cmp -s "$WORKDIR/out.def" "$WORKDIR/want.def" ||
    fail "$locale: the saved table differs: $(python3 -c 'import sys; print(open(sys.argv[1], "rb").read()[-80:])' "$WORKDIR/out.def")"
  say "$locale: \"$typed\" saved in $codec, the other texts as they were"
}

# Russian: "Загрузить" becomes "Сохранить"; "я" is byte 0xFF, and 0x98 is no character.
try_language ru_RU.UTF-8 cp1251 "Сохранить" "Загрузить" 'яблоко \x98'
# Japanese: "読み込み" becomes "保存"; ソ has a backslash as its trail byte, 0x87 0x90 is a pair
# windows-932 writes otherwise, and 0x82 at the end is a lead byte alone.
try_language ja_JP.UTF-8 cp932 "保存" "読み込み" 'ソ表 \x87\x90 x\x82'
