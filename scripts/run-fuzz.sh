#!/usr/bin/env bash
# Runs the definition-file fuzz target for a while, starting from the test fixtures.
#   scripts/run-fuzz.sh BUILD_DIR SECONDS
# Fails (non-zero exit) on any crash, leak, timeout or broken round trip; the input that did it
# is kept in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
target="$build/fuzz/def_loader_fuzz"
if [ ! -x "$target" ]; then
  echo "run-fuzz: no fuzz target at $target (configure with CXX=clang++ -DKARVO_FUZZ=ON)" >&2
  exit 2
fi

corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"
cp "$root"/tests/fixtures/*.def "$corpus"/

echo "run-fuzz: $target for ${seconds}s, corpus $corpus"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus"

# The PO reader, from its seed files, with the format's words as a dictionary.
po_target="$build/fuzz/po_reader_fuzz"
po_corpus="$build/fuzz-corpus-po"
if [ ! -x "$po_target" ]; then
  echo "run-fuzz: no fuzz target at $po_target" >&2
  exit 2
fi
rm -rf "$po_corpus"
mkdir -p "$po_corpus"
cp "$root"/fuzz/po-seeds/*.po "$po_corpus"/
echo "run-fuzz: $po_target for ${seconds}s, corpus $po_corpus"
"$po_target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/fuzz/po.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 "$po_corpus"
