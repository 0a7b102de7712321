#!/usr/bin/env bash
# Runs the definition-file and deftool tests built for Windows (deffile_tests.exe, which runs
# deftool.exe) under Wine, in a Wine prefix of their own that goes at the end.
# Usage: run-tests.sh [build-windows] [GoogleTest options...]
set -euo pipefail
build=$(realpath "${1:-build-windows}")
shift || true
tests=$build/tests/deffile/deffile_tests.exe
[ -f "$tests" ] || { echo "$tests is missing: run make windows first" >&2; exit 1; }
command -v wine >/dev/null || { echo "wine is not installed" >&2; exit 1; }

workdir=$(mktemp -d)
trap 'WINEPREFIX=$workdir/wine wineserver -k 2>/dev/null || true; rm -rf "$workdir"' EXIT
export WINEPREFIX=$workdir/wine WINEDEBUG=-all
# No prompts to install Wine's Mono and Gecko while the prefix is made: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the code page from the locale it runs in: the tests expect the C locale's
# (windows-1252). Its UTF-8 form lets Wine give files names in any script. No display: the
# tests have no window.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
started=$(date +%s)
wineboot --init >"$workdir/wineboot.txt" 2>&1 || {
  cat "$workdir/wineboot.txt" >&2
  echo "wineboot failed" >&2
  exit 1
}
wineserver -w
echo "windows tests: Wine prefix made in $(($(date +%s) - started)) s"
started=$(date +%s)
status=0
wine "$tests" "$@" || status=$?
echo "windows tests: ran in $(($(date +%s) - started)) s under $(wine --version)"
exit "$status"
