#!/usr/bin/env bash
# Starts the built editor: scripts/run-editor.sh [path/to/KarvoEditor]
set -euo pipefail
editor=${1:-build/src/KarvoEditor/KarvoEditor}
if [ ! -x "$editor" ]; then
  echo "run-editor: $editor is not built yet; run 'make build' first." >&2
  exit 1
fi
# The editor itself explains what is wrong when there is no display to open its window on.
exec "$editor"
