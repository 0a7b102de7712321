#!/usr/bin/env bash
# Smoke test of typing through a real input method: ibus under a virtual X display and openbox,
# with ibus-hangul for Korean and, where it is installed, ibus-mozc for Japanese. A word is typed
# into the edit box and into the search text, and with its last syllable (Korean) or the whole
# phrase (Japanese) still being composed, Validate or Search! is clicked: the word is stored
# whole (the saved table holds it) and found whole. Skipped (exit 77) where ibus is missing; an engine that is missing, or that
# types Latin letters here (its input mode not switched on), is skipped with a message.
# Usage: input_method_smoke.sh path/to/KarvoEditor
set -euo pipefail
SMOKE_NAME=input_method_smoke
EDITOR=$(realpath "${1:?usage: $0 path/to/KarvoEditor}")
source "$(dirname "$0")/desktop.sh"

if [ "${2:-}" != "--inside" ]; then
  require_tools xvfb-run xdotool xwininfo xprop openbox python3 dbus-run-session
  for tool in ibus ibus-daemon; do
    command -v "$tool" >/dev/null || { say "skipped: $tool is not installed (ibus)"; exit 77; }
  done
  on_virtual_display dbus-run-session -- "$0" "$EDITOR" --inside
fi

export QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus NO_AT_BRIDGE=1
unset QT_QPA_PLATFORMTHEME XMODIFIERS
start_desktop
# ibus keeps its address and settings under the configuration folder: the test's own.
export XDG_CONFIG_HOME="$WORKDIR/config" XDG_CACHE_HOME="$WORKDIR/cache"
ibus-daemon --daemonize --replace --panel=disable \
  --config=/usr/libexec/ibus-memconf \
  >"$WORKDIR/ibus.txt" 2>&1 || fail "ibus-daemon did not start: $(cat "$WORKDIR/ibus.txt")"
trap 'ibus exit 2>/dev/null || true; [ -n "${EDITOR_PID:-}" ] && kill "$EDITOR_PID" 2>/dev/null; [ -n "${WM_PID:-}" ] && kill "$WM_PID"; rm -rf "$WORKDIR"' EXIT
# use_engine NAME: makes NAME the engine. (An engine's first start can outlast the command's own
# wait, which then fails though the engine is in use: what counts is the engine in use.)
use_engine() {
  ibus engine "$1" >/dev/null 2>&1 || true
  [ "$(ibus engine 2>/dev/null)" = "$1" ]
}
wait_until 10 use_engine xkb:us::eng || fail "ibus did not answer: $(cat "$WORKDIR/ibus.txt")"
# Each engine started once before the editor: the first start of one in a fresh configuration
# folder takes a while.
for engine in hangul mozc-jp; do
  if ibus list-engine | grep -q "^  $engine - "; then
    wait_until 60 use_engine "$engine" || fail "ibus did not start its engine $engine"
  fi
done
use_engine xkb:us::eng

# The first text of a saved table, as Python shows its bytes.
saved_text() {
  python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
at = struct.unpack_from("<i", d, 12)[0]
t = d[at:d.index(b"\0", at)]
print(t.decode("ascii") if t.isascii() else t)' "$1"
}

# Back to plain Latin keys, for file names.
latin_keys() { wait_until 10 use_engine xkb:us::eng || fail "ibus did not switch back to Latin keys"; }

information_box_shown() { [ -n "$(window_named '^Information$')" ]; }

# compose ENGINE TOGGLE KEYS: types KEYS through the input method ENGINE (TOGGLE, when not
# "-", switches it from Latin letters to its own script first), leaving the last part composed;
# the engine stays on (switching it would end the composition) until latin_keys.
compose() {
  wait_until 10 use_engine "$1" || fail "ibus did not switch to its engine $1"
  sleep 0.5
  [ "$2" = - ] || xdotool key "$2"
  sleep 0.2
  xdotool type --delay 120 "$3"
  sleep 0.8
}

# try_engine ENGINE TOGGLE LOCALE CODEC KEYS WORD: WORD typed as KEYS into the edit box and
# validated by a click, then into the search text and searched by a click.
try_engine() {
  local engine=$1 toggle=$2 locale=$3 codec=$4 keys=$5 word=$6
  if ! ibus list-engine | grep -q "^  $engine - "; then
    say "skipped $engine: the engine is not installed"
    return
  fi
  make_table "$WORKDIR/in.def" "$codec" "x" "$word"
  make_table "$WORKDIR/want.def" "$codec" "$word" "$word"
  rm -f "$WORKDIR/out.def"
  start_editor -u LC_ALL LANG="$locale"
  wait_for_main_window
  open_by_keys "$WORKDIR/in.def"
  sleep 0.3

  # The edit box: row 1 clicked, its text replaced by the word, Validate clicked.
  select_first_text
  compose "$engine" "$toggle" "$keys"
  [ -n "${SMOKE_SHOTS:-}" ] && import -window root "$SMOKE_SHOTS/$engine-edit.png"
  click_validate
  sleep 0.5
  [ -n "${SMOKE_SHOTS:-}" ] && import -window root "$SMOKE_SHOTS/$engine-validated.png"
  latin_keys

  # Saved: row 1 holds the whole word.
  xdotool key ctrl+s
  local dialog
  wait_window dialog 10 window_named '^Saving def file\.\.\.$'
  sleep 0.5
  xdotool type --delay 20 "$WORKDIR/out.def"
  xdotool key Return
  wait_until 10 test -s "$WORKDIR/out.def" || fail "$engine: nothing saved"
  wait_until 5 window_gone "$dialog" || fail "$engine: the save dialog stayed"
  if [ "$(saved_text "$WORKDIR/out.def")" = "$keys" ]; then
    # The engine typed its keys as Latin letters: its own script could not be switched on.
    say "skipped $engine: it typed Latin letters here (its input mode did not switch)"
    kill "$EDITOR_PID" 2>/dev/null || true
    wait "$EDITOR_PID" 2>/dev/null || true
    EDITOR_PID=
    return
  fi
  cmp -s "$WORKDIR/out.def" "$WORKDIR/want.def" ||
    fail "$engine: the validated text is not \"$word\": $(saved_text "$WORKDIR/out.def")"

  # The search text: Whole expression on, the word typed and Search! clicked finds row 1.
  xdotool windowactivate --sync "$MAIN" 2>/dev/null || true
  xdotool key ctrl+f
  local search
  wait_window search 10 window_named '^Searching in string table$'
  sleep 0.3
  click_in "$search" 170 140   # Whole expression
  click_in "$search" 200 95    # the search text
  compose "$engine" "$toggle" "$keys"
  [ -n "${SMOKE_SHOTS:-}" ] && import -window root "$SMOKE_SHOTS/$engine-search.png"
  click_in "$search" 60 203    # Search!
  if wait_until 2 information_box_shown 2>/dev/null; then
    fail "$engine: the search did not find \"$word\" (the composed part was lost)"
  fi
  latin_keys
  click_in "$search" 277 203   # Exit
  sleep 0.3
  xdotool windowactivate --sync "$MAIN" 2>/dev/null || true
  xdotool key Escape
  expect_exit 10 "$engine: Escape did not close the editor"
  say "$engine: \"$word\", its end still composed, validated and found whole"
}

try_engine hangul Hangul ko_KR.UTF-8 cp949 rpdla "게임"
try_engine mozc-jp Zenkaku_Hankaku ja_JP.UTF-8 cp932 hozon "ほぞん"
