#!/usr/bin/env bash
# Runs the Windows tool chain probe: the program must import no DLL but Windows' own, and under
# Wine on a virtual X display it must decode its pictures, show its window and end when its
# button is clicked.
# Usage: run-probe.sh [build-windows]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build-windows}")
probe=$build/tests/windows/karvo_windows_probe.exe
SMOKE_NAME=windows_probe
source "$here/../smoke/desktop.sh"
source "$here/windows-dlls.sh"
source "$here/wine.sh"

if [ "${2:-}" != "--inside" ]; then
  require_tools x86_64-w64-mingw32-objdump wine xvfb-run xdotool file
  [ -f "$probe" ] || fail "$probe is missing: run make windows first"

  # Windows' own DLLs only; the C++ runtime, the threads library, Qt and libjpeg are inside.
  expect_windows_dlls_only "$probe"
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$build" --inside
fi

WORKDIR=$(mktemp -d)
trap 'kill "${EDITOR_PID:-}" 2>/dev/null || true; stop_wine; rm -rf "$WORKDIR"' EXIT
make_wine_prefix

EDITOR_OUT=$WORKDIR/probe-out.txt
wine "$probe" >"$EDITOR_OUT" 2>"$WORKDIR/probe-err.txt" &
EDITOR_PID=$!

printed() { grep -q "$1" "$EDITOR_OUT"; }
wait_until 60 printed '^shown:' || fail "the probe did not report its window"
# Its standard output is in text mode: lines end in CR LF.
tr -d '\r' <"$EDITOR_OUT" >"$WORKDIR/probe-lines.txt"
EDITOR_OUT=$WORKDIR/probe-lines.txt
window=$(xdotool search --sync --onlyvisible --name '^Karvo Windows probe$' 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no visible window \"Karvo Windows probe\""
say "window $window: $(xwininfo -id "$window" | awk '/Width:|Height:/ { printf "%s ", $2 }')"
if [ -n "${KARVO_PROBE_SCREENSHOT:-}" ] && command -v xwd >/dev/null; then
  xwd -root -silent >"$KARVO_PROBE_SCREENSHOT"
fi

# Sizes as the build machine reads the same pictures.
expected_size() { file -b "$1" | grep -oE '[0-9]+ ?x ?[0-9]+' | tail -n1 | tr -d ' '; }
assets=$here/../../assets
expect_line() { grep -qx "$1" "$EDITOR_OUT" || fail "expected the line \"$1\""; }
expect_line "platform: windows"
expect_line "gif: gif $(expected_size "$assets/logo.gif")"
expect_line "png: $(expected_size "$assets/icon.png")"
expect_line "jpeg: $(expected_size "$assets/splash.jpg")"
grep -qE '^shown: 3 rows, button at [0-9]+ [0-9]+$' "$EDITOR_OUT" || fail "unexpected window report"

read -r x y < <(sed -nE 's/^shown: .* button at ([0-9]+) ([0-9]+)$/\1 \2/p' "$EDITOR_OUT")
xdotool mousemove "$x" "$y" click 1
EDITOR_OUT=$WORKDIR/probe-out.txt
wait_until 20 printed '^clicked' || fail "the click on Close did not reach the probe"
expect_exit 20 "the probe did not end after its button was clicked"
say "$(tr '\n' ';' <"$EDITOR_OUT")"
say "passed"
