#!/usr/bin/env bash
# The Windows release as a Windows user gets it, under Wine (no display needed):
# - what Windows reads of the zip's two programs before it runs them: their manifests and
#   version information, taken out with wrestool (check_resources.py);
# - deftool from the zip in a console (a terminal of its own, through `script`) in Russian and
#   Japanese locales (windows-1251 and windows-932, as Wine takes them from the locale): the
#   console shows the texts and messages as they are; redirected to a file or a pipe the output
#   is the bytes the Linux deftool writes;
# - the installer, silently, into a prefix whose user has a PATH of their own: the zip's files
#   in the user's programs folder, the Start menu shortcut (starting in Documents), the
#   "Apps & features" entry, deftool on the PATH from any folder, no file association; then
#   the silent uninstall takes all of it away, a file of the user's own in the folder excepted,
#   and leaves the registry as it was. Installed into another folder, it is not uninstalled
#   while one of its programs runs. A PATH too long for the installer to change is left as it
#   is;
# - the relinking kit links the release's editor again, byte for byte.
# Usage: run-release.sh [build-windows] [path/to/linux/deftool]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build-windows}")
deftool=$(realpath "${2:-build/src/deftool/deftool}")
SMOKE_NAME=windows_release
source "$here/../smoke/desktop.sh"
source "$here/wine.sh"

require_tools wine wineserver winepath wrestool python3 script localedef x86_64-w64-mingw32-g++-posix
[ -x "$deftool" ] || fail "$deftool is missing: run make build first"
WORKDIR=$(mktemp -d)
trap 'kill "${reader:-}" 2>/dev/null || true; stop_wine; rm -rf "$WORKDIR"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export LC_ALL=C.UTF-8
make_wine_prefix
unpack_release "$build"
name=$(basename "$RELEASE")
version=${name#KarvoEditor-}
version=${version%-windows-x86_64}

# --- What Windows reads of the programs --------------------------------------------------------
# The company and the copyright as the project's copyright file gives them.
holder=$(sed -n 's/^Copyright: *//p' "$here/../../packaging/copyright" | head -n 1)
company=${holder#[0-9]* }
for program in KarvoEditor deftool; do
  options=()
  [ "$program" = KarvoEditor ] && options=(--common-controls)
  "$here/check_resources.py" "$RELEASE/$program.exe" "$program" "$version" "$company" \
    "Copyright (C) $holder" "${options[@]}" >"$WORKDIR/resources.txt" 2>&1 ||
    fail "$program.exe: $(cat "$WORKDIR/resources.txt")"
  say "$program.exe: $(tr '\n' ' ' <"$WORKDIR/resources.txt")"
done

# --- deftool in a console -----------------------------------------------------------------------
# What a console shows, as Wine's console writes it to the terminal: without its escape
# sequences (a cursor moved forward stands for as many spaces) and with each run of blanks one
# space.
screen_text() {
  python3 -c '
import re, sys
text = sys.stdin.buffer.read().decode("utf-8", "replace")
text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
text = re.sub(r"\x1b\][^\x07]*\x07|\x1b\[[0-9;?]*[A-Za-z]|\r", "", text)
print("\n".join(" ".join(line.split()) for line in text.split("\n")))'
}

# in_console COMMAND...: runs the Windows command in a console of its own; prints what it shows
# (whatever its exit status).
in_console() {
  local line
  printf -v line '%q ' wine "$@"
  { script -qec "$line" /dev/null </dev/null || true; } | screen_text
}

release_deftool=$(winepath -w "$RELEASE/deftool.exe")
# locale, code page, an entry's text, and a text whose first character the code page lacks
console_cases=(
  "ru_RU.UTF-8|1251|Новая игра «Сохранить»|Ω знак"
  "ja_JP.UTF-8|932|新しいゲーム　ソ表|é 保存"
)
for case in "${console_cases[@]}"; do
  IFS='|' read -r locale page text lacking <<<"$case"
  use_locale "$locale"
  dir=$WORKDIR/console-$page
  mkdir -p "$dir"
  printf '0001\t100\t0\t%s\n0002\t101\t0\tEndOfFile!\n' "$text" >"$dir/table.tsv"
  printf '0001\t100\t0\t%s\n' "$lacking" >"$dir/lacking.tsv"
  LC_ALL=C "$deftool" build --utf8 --code-page "$page" "$dir/table.tsv" "$dir/table.def"
  LC_ALL=C "$deftool" dump --utf8 --code-page "$page" "$dir/table.def" >"$dir/want.txt"
  # Run as the console's is, in the folder: the error names the file as the command line does.
  (cd "$dir" && LC_ALL=C "$deftool" build --utf8 --code-page "$page" lacking.tsv x.def) \
    2>"$dir/want-error.txt" && fail "the Linux deftool took a character windows-$page lacks"

  (cd "$dir" && wine "$release_deftool" dump --utf8 table.def) >"$dir/file.txt"
  cmp -s "$dir/file.txt" "$dir/want.txt" ||
    fail "$locale: dump --utf8 into a file is not the Linux deftool's bytes: $(od -c "$dir/file.txt" | head -n 4)"
  (cd "$dir" && wine "$release_deftool" dump --utf8 table.def | cat) >"$dir/pipe.txt"
  cmp -s "$dir/pipe.txt" "$dir/want.txt" || fail "$locale: dump --utf8 into a pipe differs"

  (cd "$dir" && in_console "$release_deftool" dump --utf8 table.def) >"$dir/console.txt"
  screen_text <"$dir/want.txt" | grep -v '^$' >"$dir/want-screen.txt"
  while IFS= read -r want; do
    grep -qxF "$want" "$dir/console.txt" ||
      fail "$locale: the console shows no line \"$want\" but: $(tr '\n' '|' <"$dir/console.txt")"
  done <"$dir/want-screen.txt"
  # An error (standard error) naming the character, in the console too.
  (cd "$dir" && in_console "$release_deftool" build --utf8 lacking.tsv x.def) >"$dir/console-error.txt"
  grep -qxF "$(screen_text <"$dir/want-error.txt" | head -n 1)" "$dir/console-error.txt" ||
    fail "$locale: the console shows \"$(tr '\n' '|' <"$dir/console-error.txt")\", not \"$(cat "$dir/want-error.txt")\""
  say "$locale: the console shows \"$text\" and \"$(cat "$dir/want-error.txt")\"; a file and a pipe get the bytes"
done
export LC_ALL=C.UTF-8

# --- The installer --------------------------------------------------------------------------
setup=$build/$name-setup.exe
[ -f "$setup" ] || fail "$setup is missing: run make windows first"
wrestool -x --raw -t 24 "$setup" | grep -q 'requestedExecutionLevel level="asInvoker"' ||
  fail "the installer asks for more than the user's own rights"

windows_folder() { wine cmd /c echo "%$1%" | tr -d '\r'; }
profile=$(windows_folder USERPROFILE)
programs="$(windows_folder LOCALAPPDATA)\\Programs\\Karvo Editor"
installed=$(winepath -u "$programs")
shortcut=$(winepath -u "$(windows_folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Karvo Editor.lnk")
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KarvoEditor'

# reg_value KEY NAME: the value's type and data, as "TYPE DATA".
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; sub(/^ +/, ""); print }'
}
set_user_path() {
  wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null
  wineserver -w
}
user_path() { reg_value 'HKCU\Environment' Path; }

# install_silently [OPTIONS]: the setup with /S and OPTIONS, waited for to the end.
install_silently() {
  wine "$setup" /S "$@" || fail "the setup ended with status $?"
  wineserver -w
}
uninstall_silently() {
  [ -f "$installed/uninstall.exe" ] || fail "no uninstall.exe in $installed"
  wine "$installed/uninstall.exe" /S || fail "the uninstaller ended with status $?"
  wineserver -w
}

# The registry as the installer finds it, and as the uninstaller must leave it. Windows has the
# key of the uninstall entries, where Wine's fresh user has none (the uninstaller removes its
# entry, not the key of all); NSIS's uninstaller asks to have its own temporary copy removed at
# the next restart (Windows refuses that to a user without administrator rights, Wine does not).
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /f >/dev/null
snapshot() { registry_snapshot "$1" PendingFileRenameOperations; }

# A user whose PATH holds folders of their own, one named by a variable (REG_EXPAND_SZ).
own_path='C:\Tools;%USERPROFILE%\bin'
set_user_path "$own_path"
snapshot "$WORKDIR/registry-before.txt"
install_silently /AddToPath

# The zip's own files, and the uninstaller.
diff -r --exclude=uninstall.exe "$RELEASE" "$installed" >"$WORKDIR/files.diff" ||
  fail "the installed files are not the zip's: $(head -n 5 "$WORKDIR/files.diff")"
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller installed"
# The Start menu shortcut starts the editor in Documents, where its dialogs then open.
[ -f "$shortcut" ] || fail "no Start menu shortcut $shortcut"
"$here/shortcut.py" "$shortcut" >"$WORKDIR/shortcut.txt"
grep -qxF "target: $programs\\KarvoEditor.exe" "$WORKDIR/shortcut.txt" &&
  grep -qxF "start in: $profile\\Documents" "$WORKDIR/shortcut.txt" ||
  fail "the shortcut is not the editor starting in Documents: $(tr '\n' ';' <"$WORKDIR/shortcut.txt")"
# Its entry in "Apps & features".
while IFS='|' read -r value want; do
  [ "$(reg_value "$key" "$value")" = "$want" ] ||
    fail "the uninstall entry's $value is \"$(reg_value "$key" "$value")\", not \"$want\""
done <<EOF
DisplayName|REG_SZ Karvo Editor
DisplayVersion|REG_SZ $version
Publisher|REG_SZ $company
DisplayIcon|REG_SZ $programs\\KarvoEditor.exe,0
InstallLocation|REG_SZ $programs
UninstallString|REG_SZ "$programs\\uninstall.exe"
QuietUninstallString|REG_SZ "$programs\\uninstall.exe" /S
NoModify|REG_DWORD 0x1
NoRepair|REG_DWORD 0x1
EOF
size=$(reg_value "$key" EstimatedSize)
[ $((${size#REG_DWORD })) -ge $(($(du -sk "$installed" | cut -f1) / 2)) ] ||
  fail "the uninstall entry's size $size is not the folder's $(du -sk "$installed" | cut -f1) KiB"
# deftool's folder after the user's own on their PATH, which stays a REG_EXPAND_SZ; deftool
# then runs from any folder.
[ "$(user_path)" = "REG_EXPAND_SZ $own_path;$programs" ] ||
  fail "the PATH is \"$(user_path)\", not the user's own and deftool's folder"
wine cmd /c "cd /d C:\\ && deftool --help" 2>&1 | tr -d '\r' | grep -q '^usage: deftool dump' ||
  fail "deftool does not run from another folder through the PATH"
# No file association: a .def file is also a linker's module definition.
for classes in 'HKCU\Software\Classes\.def' 'HKLM\Software\Classes\.def'; do
  wine reg query "$classes" >/dev/null 2>&1 && fail "the setup associated .def files ($classes)"
done
say "installed silently: the zip's files, the shortcut into Documents, the uninstall entry, the PATH"

# The uninstaller leaves a file of the user's own, and the folder that holds it.
echo "my notes" >"$installed/my notes.txt"
uninstall_silently
[ "$(ls -A "$installed")" = "my notes.txt" ] ||
  fail "after the uninstall the folder holds \"$(ls -A "$installed" | tr '\n' ' ')\", not the user's file alone"
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
rm -r "$installed"
snapshot "$WORKDIR/registry-after.txt"
expect_same_registry "$WORKDIR/registry-before.txt" "$WORKDIR/registry-after.txt" \
  "installing and uninstalling"
say "uninstalled silently: the files, the shortcut, the entry and deftool's PATH gone, the user's file kept"

# Installed into another folder (/D=), and while a program of the installation runs, the
# uninstaller removes nothing (Windows would keep the running program's file, and the
# uninstaller take everything else): here deftool, its output waiting in a pipe nobody reads.
# Run in place (_?=, which takes the folder unquoted), the uninstaller ends when it is done,
# with 2 for a stop.
other='C:\Tools\Karvo'
other_unix=$(winepath -u "$other")
install_silently "/D=$other"
seq 1 20000 | sed 's/.*/0\t&\t0\tA text of twenty/' >"$WORKDIR/big.tsv"
LC_ALL=C "$deftool" build "$WORKDIR/big.tsv" "$WORKDIR/big.def"
# The pipe's reader takes deftool's first bytes, then holds the pipe open and reads no more.
mkfifo "$WORKDIR/pipe"
{ head -c 100 >"$WORKDIR/started"; exec sleep 300; } <"$WORKDIR/pipe" &
reader=$!
wine "$other_unix/deftool.exe" dump "$(winepath -w "$WORKDIR/big.def")" >"$WORKDIR/pipe" 2>/dev/null &
blocked=$!
wait_until 30 test -s "$WORKDIR/started" || fail "deftool did not start"
status=0
wine "$other_unix/uninstall.exe" /S "_?=$other" || status=$?
[ "$status" -eq 2 ] || fail "with deftool running, the uninstaller ended with $status, not 2"
diff -r --exclude=uninstall.exe "$RELEASE" "$other_unix" >/dev/null &&
  [ "$(reg_value "$key" InstallLocation)" = "REG_SZ $other" ] && [ -f "$shortcut" ] ||
  fail "with deftool running, the uninstaller removed something"
kill "$reader"  # deftool's writes now fail, and it ends
wait_until 30 sh -c "! kill -0 $blocked 2>/dev/null" || fail "deftool did not end with its pipe"
wait "$blocked" || true
wineserver -w
wine "$other_unix/uninstall.exe" /S "_?=$other" || fail "the uninstaller ended with status $?"
# (Run in place, it can't remove itself.)
[ "$(ls -A "$other_unix")" = "uninstall.exe" ] && [ ! -e "$shortcut" ] ||
  fail "after deftool ended, the uninstaller left $(ls -A "$other_unix" | tr '\n' ' ')"
rm -r "$other_unix"
snapshot "$WORKDIR/registry-after.txt"
expect_same_registry "$WORKDIR/registry-before.txt" "$WORKDIR/registry-after.txt" \
  "installing into another folder and uninstalling"
say "installed into $other; while deftool ran, the uninstaller stopped and removed nothing"

# A PATH too long for the setup to read whole is never written back (cut short, it would lose
# the user's folders): the setup installs and says so, and the PATH stays as it was.
long_path=$(printf 'C:\\Tools\\%04d;' $(seq 1 110))C:\\Last
set_user_path "$long_path"
snapshot "$WORKDIR/registry-before.txt"
install_silently /AddToPath
[ "$(user_path)" = "REG_EXPAND_SZ $long_path" ] || fail "a PATH too long to change was changed: $(user_path)"
[ -f "$installed/deftool.exe" ] || fail "with a long PATH, nothing was installed"
uninstall_silently
[ ! -e "$installed" ] || fail "the uninstaller left $(ls -A "$installed" | tr '\n' ' ')"
snapshot "$WORKDIR/registry-after.txt"
expect_same_registry "$WORKDIR/registry-before.txt" "$WORKDIR/registry-after.txt" \
  "installing and uninstalling with a long PATH"
say "a PATH of ${#long_path} characters left as it was"

# --- The relinking kit ------------------------------------------------------------------------
python3 -m zipfile -e "$build/$name-relink.zip" "$WORKDIR/relink"
IFS=';' read -r qt jpeg _ <"$build/windows-roots.txt"
(cd "$WORKDIR/relink/$name-relink" && QT=$qt JPEG=$jpeg sh relink.sh) >"$WORKDIR/relink.txt" 2>&1 ||
  fail "relink.sh failed: $(tail -n 5 "$WORKDIR/relink.txt")"
cmp -s "$WORKDIR/relink/$name-relink/KarvoEditor.exe" "$build/src/KarvoEditor/KarvoEditor.exe" ||
  fail "the relinking kit links another program than the release's"
say "the relinking kit links the release's KarvoEditor.exe byte for byte; passed"
