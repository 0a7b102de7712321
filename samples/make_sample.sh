#!/usr/bin/env bash
# Rebuilds samples/sample.def from samples/sample.txt with deftool (make build first).
set -euo pipefail
cd "$(dirname "$0")/.."
build/src/deftool/deftool build samples/sample.txt samples/sample.def
