# Helpers for the tests of the Windows programs under Wine. Sourced after tests/smoke/desktop.sh
# (for fail, say and wait_until), with WORKDIR set to the test's own folder.

# A Wine prefix of the test's own in $WORKDIR/wine, with a home folder of its own: Wine links the
# user's Documents, Desktop, ... folders to it, so nothing reaches the real home folder.
make_wine_prefix() {
  export HOME=$WORKDIR/home WINEPREFIX=$WORKDIR/wine WINEDEBUG=-all
  # No prompts to install Wine's Mono and Gecko while the prefix is made (nothing here needs
  # them), and no Linux menu entries for the Start menu's shortcuts.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$HOME"
  local started
  started=$(date +%s)
  wineboot --init >"$WORKDIR/wineboot.txt" 2>&1 || fail "wineboot failed: $(cat "$WORKDIR/wineboot.txt")"
  wineserver -w
  say "Wine prefix made in $(($(date +%s) - started)) s under $(wine --version)"
}

# Ends what still runs in the test's Wine prefix (for the traps at the end of a test).
stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
}

# unpack_release BUILD: unpacks the release zip of BUILD into $WORKDIR/release; RELEASE is then
# the folder it holds, as a Windows user has it after unpacking.
unpack_release() {
  local zips=("$1"/KarvoEditor-*-windows-x86_64.zip)
  [ -f "${zips[0]}" ] || fail "no release zip in $1: run make windows first"
  rm -rf "$WORKDIR/release"
  python3 -m zipfile -e "${zips[0]}" "$WORKDIR/release" || fail "the zip did not unpack"
  RELEASE=$WORKDIR/release/$(basename "${zips[0]}" .zip)
  [ -f "$RELEASE/KarvoEditor.exe" ] || fail "the zip holds no $(basename "$RELEASE")/KarvoEditor.exe"
}

# use_locale LOCALE: runs what follows in LOCALE (such as ru_RU.UTF-8), whose code page Wine
# takes for the system's. Wine asks the C library for the locale, so it must exist: one the
# system lacks is made in the test's folder from the C library's sources (package locales).
use_locale() {
  local locale=$1 name=${1%%.*}
  if ! locale -a 2>/dev/null | grep -qix "${name}\.utf-\?8"; then
    mkdir -p "$WORKDIR/locales"
    [ -d "$WORKDIR/locales/$locale" ] ||
      localedef -c -i "$name" -f UTF-8 "$WORKDIR/locales/$locale" >"$WORKDIR/localedef.txt" 2>&1 ||
      [ -f "$WORKDIR/locales/$locale/LC_CTYPE" ] ||
      fail "the locale $locale could not be made: $(cat "$WORKDIR/localedef.txt")"
    export LOCPATH=$WORKDIR/locales
  fi
  # (The shell itself knows no locale made here: its warning is of no matter.)
  { export LC_ALL=$locale; } 2>/dev/null
}

# registry_snapshot FILE [VALUE...]: what the prefix's registry holds, once Wine has written it
# out, less what Wine itself changes at every start without anything being stored: the times it
# stamps on keys, the date its display driver writes (DriverDateData), and the devices it finds
# again (display and monitor under System\CurrentControlSet\Control\Class, the network
# cards). The values named VALUE are left out too, and the keys whose names start with a VALUE
# that starts with "[" (as "[Software\\Wine").
registry_snapshot() {
  local out=$1
  shift
  wineserver -w
  python3 - "$WINEPREFIX" "$@" >"$out" <<'PY'
import re, sys
prefix, asked = sys.argv[1], sys.argv[2:]
dropped = {"DriverDateData", *(a for a in asked if not a.startswith("["))}
devices = (r"[System\\CurrentControlSet\\Control\\Class\\",
           r"[Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
           *(a for a in asked if a.startswith("[")))
for hive in ("user", "system", "userdef"):
    print(f"=== {hive}")
    key = ""
    for line in open(f"{prefix}/{hive}.reg", encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        header = re.fullmatch(r"(\[.*\])( \d+)?", line)
        if header:
            key = header.group(1)
            line = key
        if line.startswith("#time=") or key.startswith(devices):
            continue
        value = re.match(r'"((?:[^"\\]|\\.)*)"=', line)
        if value and value.group(1) in dropped:
            continue
        print(line)
PY
}

# expect_same_registry BEFORE AFTER WHAT: fails, showing the difference, unless the snapshots
# are the same.
expect_same_registry() {
  diff -u "$1" "$2" >"$WORKDIR/registry.diff" ||
    fail "$3 changed the registry: $(grep '^[-+][^-+]' "$WORKDIR/registry.diff" | head -n 20)"
}

# The visible windows as Windows sees them (tests/windows/window_report.cpp); WINDOW_REPORT
# names the program.
windows_report() {
  wine "$WINDOW_REPORT" | tr -d '\r'
}

# --- Driving the editor -----------------------------------------------------------------------
# (On a virtual display with a window manager; RELEASE from unpack_release.)

# begin_desktop_session BUILD: a work folder (WORKDIR) that goes at the end with the editor and
# the window manager, in the C.UTF-8 locale; a Wine prefix, BUILD's release unpacked, openbox.
begin_desktop_session() {
  WORKDIR=$(mktemp -d)
  trap 'kill "${EDITOR_PID:-}" 2>/dev/null || true; stop_wine
        kill "${WM_PID:-}" 2>/dev/null || true; rm -rf "$WORKDIR"' EXIT
  export LC_ALL=C.UTF-8
  make_wine_prefix
  unpack_release "$1"
  start_window_manager
}

keys() {
  xdotool key --delay 80 "$@"
  sleep 0.4
}
type_text() {
  xdotool type --delay 40 "$1"
  sleep 0.4
}

# table OUT LINE...: a table of these lines ("ID|TEXT"), built by the Linux deftool (the one
# the test was given, as $deftool) in the code page $code_page (1252 unless set); \xHH in a
# text is the byte HH.
table() {
  local out=$1
  shift
  printf '%s\n' "$@" | sed 's/^/0000\t/; s/|/\t0\t/' >"$WORKDIR/lines.tsv"
  LC_ALL=C "$deftool" build --utf8 --code-page "${code_page:-1252}" "$WORKDIR/lines.tsv" "$out"
}

# start_release_editor FOLDER: the release's editor started in FOLDER, where its dialogs open;
# waits for its main window (MAIN) and for the splash to close by itself.
start_release_editor() {
  EDITOR_OUT=$WORKDIR/editor-out.txt
  (cd "$1" && exec wine "$RELEASE/KarvoEditor.exe") >"$EDITOR_OUT" 2>&1 &
  EDITOR_PID=$!
  wait_window MAIN 60 window_named '^Karvo Editor$'
  wait_window SPLASH 20 window_sized 635x403
  wait_until 10 window_gone "$SPLASH" || fail "the splash did not close by itself"
  sleep 1
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
}

# open_file NAME: Ctrl+O, NAME typed into Windows' open dialog and Return.
open_file() {
  keys ctrl+o
  local dialog
  wait_window dialog 20 window_named '^Open Karvo def file$'
  sleep 0.5
  type_text "$1"
  keys Return
  wait_until 20 window_gone "$dialog" || fail "the open dialog stayed open for $1"
}

# save_as NAME: Ctrl+S and NAME typed into Windows' save dialog (SAVE), which adds ".def".
save_as() {
  keys ctrl+s
  wait_window SAVE 20 window_named '^Saving def file\.\.\.$'
  sleep 0.5
  type_text "$1"
  keys Return
}
