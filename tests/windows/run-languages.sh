#!/usr/bin/env bash
# The release's KarvoEditor.exe under Wine in a translator's language, on a virtual X display
# with a window manager: started in a Russian locale (Wine then gives it windows-1251 as the
# system's code page), it opens a table from a folder with a Russian name, takes a Cyrillic
# word typed into the edit box and validated, and saves it as windows-1251 bytes, every other
# text byte for byte as it was; the same in a Japanese locale with windows-932.
# Usage: run-languages.sh [build-windows] [path/to/linux/deftool]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build-windows}")
deftool=$(realpath "${2:-build/src/deftool/deftool}")
SMOKE_NAME=windows_languages
source "$here/../smoke/desktop.sh"
source "$here/wine.sh"

if [ "${3:-}" != "--inside" ]; then
  require_tools wine xvfb-run xdotool xwininfo xprop openbox python3 setxkbmap xkbcomp localedef
  [ -x "$deftool" ] || fail "$deftool is missing: run make build first"
  on_virtual_display "$0" "$build" "$deftool" --inside
fi

begin_desktop_session "$build"

# second_group_keys TEXT: the US keyboard layout, with each other character of TEXT in the
# second group of a letter key (Q, W, E, ...), loaded before Wine reads the keyboard. xdotool
# then types each character as that key in that group, which Wine reads as the character.
# (For a character on no key, xdotool would change the layout for a moment, which Wine does not
# follow.)
second_group_keys() {
  local lines
  lines=$(python3 -c '
import sys
chars = sorted(set(sys.argv[1]) - set(map(chr, range(0x20, 0x7F))))
letters = "qwertyuiopasdfghjklzxcvbnm"
keys = ["AD%02d" % i for i in range(1, 11)] + ["AC%02d" % i for i in range(1, 10)] + \
       ["AB%02d" % i for i in range(1, 8)]
if len(chars) > len(keys):
    sys.exit("more characters than letter keys")
for key, letter, c in zip(keys, letters, chars):
    print("key <%s> { symbols[Group1] = [ %s, %s ], symbols[Group2] = [ U%04X ] };"
          % (key, letter, letter.upper(), ord(c)))
' "$1")
  load_keymap_with "$lines"
}

# try_language LOCALE CODE_PAGE FOLDER TYPED TEXT...: opens a table of TEXT... (the end marker
# after them) from FOLDER in the editor started in LOCALE, types TYPED over the first text,
# validates, saves, and checks the saved table against the Linux deftool's.
try_language() {
  local locale=$1 code_page=$2 folder=$3 typed=$4
  shift 4
  local tables=$WORKDIR/$folder texts=() want=() i=100 text
  for text in "$@" "EndOfFile!"; do
    texts+=("$i|$text")
    i=$((i + 1))
  done
  want=("100|$typed" "${texts[@]:1}")
  mkdir -p "$tables"
  table "$tables/in.def" "${texts[@]}"
  table "$WORKDIR/want-$code_page.def" "${want[@]}"

  use_locale "$locale"
  second_group_keys "$typed"
  start_release_editor "$tables"
  open_file in.def
  sleep 1
  # Row 1 into the edit box (a move there fills it), the word typed over it, validated.
  keys Down Up Tab ctrl+a
  xdotool type --delay 80 "$typed"
  sleep 0.5
  keys ctrl+Return
  save_as out
  wait_until 20 window_gone "$SAVE" || fail "$locale: the save dialog stayed open"
  wait_until 20 test -s "$tables/out.def" || fail "$locale: nothing saved"
  sleep 0.5
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  keys Escape
  expect_exit 20 "$locale: Escape did not close the editor"
  { export LC_ALL=C.UTF-8; } 2>/dev/null

  cmp -s "$tables/out.def" "$WORKDIR/want-$code_page.def" ||
    fail "$locale: the saved table differs: $(LC_ALL=C "$deftool" dump "$tables/out.def" | tr '\t\n' ' ;')"
  say "$locale: \"$typed\" saved in windows-$code_page from \"$folder\", the other texts as they were"
}

# Russian: "Загрузить" becomes "Сохранить"; "я" is byte 0xFF, and 0x98 is no character.
try_language ru_RU.UTF-8 1251 "Таблицы" "Сохранить" "Загрузить" 'яблоко \x98'
# Japanese: "読み込み" becomes "保存"; ソ has a backslash as its trail byte, 0x87 0x90 is a pair
# windows-932 writes otherwise, and 0x82 at the end is a lead byte alone.
try_language ja_JP.UTF-8 932 "表" "保存" "読み込み" 'ソ表 \x87\x90 x\x82'
say "passed"
