#!/usr/bin/env bash
# Prints the window class of the editor's window "Karvo Editor" (run on an X display).
# Usage: window_class.sh path/to/KarvoEditor
set -euo pipefail
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
(cd "$work" && exec "$1") >"$work/out.txt" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --name '^Karvo Editor$' 2>/dev/null | head -n1 || true)
  if [ -n "$win" ]; then
    xprop -id "$win" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p'
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
echo "window_class: no window \"Karvo Editor\"" >&2
cat "$work/out.txt" >&2
exit 1
