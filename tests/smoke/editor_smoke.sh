#!/usr/bin/env bash
# Smoke test of the real program: without a display, with a DISPLAY that no X server answers or
# a WAYLAND_DISPLAY that no compositor answers, it must refuse plainly; alone on a virtual
# display it must keep it; on a virtual X display with no window manager it must show
# its main window titled "Karvo Editor" and end when Escape is pressed (the splash, shown
# modally at start, takes no keys until it has closed itself).
# Usage: editor_smoke.sh path/to/KarvoEditor
set -euo pipefail

editor=$(realpath "${1:?usage: $0 path/to/KarvoEditor}")

# refuses_plainly WHAT ENV-ARGS...: the editor, started with `env ENV-ARGS`, says it has no
# display and ends with status 2 (not Qt's abort).
refuses_plainly() {
  local what=$1 message status
  shift
  set +e
  message=$(env "$@" timeout 20 "$editor" 2>&1)
  status=$?
  set -e
  if [ "$status" -ne 2 ] || ! grep -q "no display" <<<"$message"; then
    echo "editor_smoke: $what: status $status, output: $message" >&2
    exit 1
  fi
  echo "editor_smoke: $what: status $status"
}

if [ "${2:-}" != "--inside" ]; then
  refuses_plainly "without a display" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
  # A DISPLAY naming no X server.
  n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  refuses_plainly "DISPLAY=:$n without a server" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n"
  refuses_plainly "QT_QPA_PLATFORM=xcb without DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
  # A WAYLAND_DISPLAY naming no compositor: no socket at all, and a socket left behind by one
  # that has gone.
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.close()' \
    "$runtime/wayland-stale"
  for name in wayland-gone wayland-stale "$runtime/wayland-stale"; do
    refuses_plainly "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$name" -u DISPLAY \
      QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$name"
  done
  refuses_plainly "a stale WAYLAND_DISPLAY and a DISPLAY without a server" -u QT_QPA_PLATFORM \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-stale DISPLAY=":$n"
  rm -rf "$runtime"
  trap - EXIT
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "editor_smoke: $tool is not installed" >&2; exit 1; }
  done
  # Started as its message advises (xvfb-run -a), on a virtual display it is the only client
  # of, which ends when its last client leaves (so that a reset can't hide a moment without
  # one): the editor keeps a connection from its check of the display until Qt has its own, and
  # is still running after three seconds (timeout's 124), not Qt's abort at "no display".
  alone=$(mktemp -d)
  set +e
  (cd "$alone" && xvfb-run -a -s "-screen 0 1024x768x24 -terminate" \
    env QT_QPA_PLATFORM=xcb timeout 3 "$editor") >"$alone/out.txt" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 124 ]; then
    echo "editor_smoke: alone on a virtual display: status $status, output:" >&2
    cat "$alone/out.txt" >&2
    rm -rf "$alone"
    exit 1
  fi
  rm -rf "$alone"
  echo "editor_smoke: alone on a virtual display: still running after 3 s"
  # No reset when the last client leaves: an editor started while the server resets finds none.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$editor" --inside
fi

# On the virtual display: the editor must use it, not the offscreen platform of the other tests.
export QT_QPA_PLATFORM=xcb
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
(cd "$workdir" && exec "$editor") >"$workdir/out.txt" 2>&1 &
pid=$!

fail() {
  echo "editor_smoke: $*" >&2
  echo "--- editor output ---" >&2
  cat "$workdir/out.txt" >&2 || true
  kill "$pid" 2>/dev/null || true
  exit 1
}

# 1. The main window appears with its caption.
win=""
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --name '^Karvo Editor$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the editor ended before showing its window"
  sleep 0.2
done
[ -n "$win" ] || fail "no window titled \"Karvo Editor\" appeared"
title=$(xdotool getwindowname "$win")
[ "$title" = "Karvo Editor" ] || fail "window title is \"$title\""
echo "editor_smoke: main window $win \"$title\""

# 2. Without anyone focusing it, the main window is the active one, so the splash (635 x 403)
#    shows over it.
splash=""
for _ in $(seq 1 50); do
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
    if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 635x403'; then
      splash=$w
      break
    fi
  done
  [ -n "$splash" ] && break
  sleep 0.1
done
[ -n "$splash" ] || fail "the splash did not show at start"
echo "editor_smoke: splash $splash shown at start"

# 3. Escape closes it, and with it the program.
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || break
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key Escape 2>/dev/null || true
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then fail "Escape did not close the editor"; fi
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "the editor ended with status $status"
echo "editor_smoke: closed on Escape"
