#!/usr/bin/env bash
# Runs the definition-file and deftool tests built for Windows (deffile_tests.exe and
# deftool_tests.exe) under Wine, in a Wine prefix of their own that goes at the end. The deftool
# the deftool tests run is the release's, from the zip (stripped, as a user unpacks it).
# Usage: run-tests.sh [build-windows] [GoogleTest options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build-windows}")
shift || true
SMOKE_NAME=windows_tests
source "$here/../smoke/desktop.sh"
source "$here/wine.sh"
programs=("$build/tests/deffile/deffile_tests.exe" "$build/tests/deftool/deftool_tests.exe")
for tests in "${programs[@]}"; do
  [ -f "$tests" ] || fail "$tests is missing: run make windows first"
done
require_tools wine wineserver winepath python3

WORKDIR=$(mktemp -d)
trap 'stop_wine; rm -rf "$WORKDIR"' EXIT
# Wine takes the code page from the locale it runs in: the tests expect the C locale's
# (windows-1252). Its UTF-8 form lets Wine give files names in any script. No display: the
# tests have no window.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
make_wine_prefix
unpack_release "$build"
KARVO_DEFTOOL=$(winepath -w "$RELEASE/deftool.exe")
export KARVO_DEFTOOL
status=0
for tests in "${programs[@]}"; do
  started=$(date +%s)
  wine "$tests" "$@" || status=$?
  say "$(basename "$tests") ran in $(($(date +%s) - started)) s"
done
say "with the zip's deftool.exe"
exit "$status"
