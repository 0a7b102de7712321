#!/usr/bin/env bash
# Runs every fuzz target in turn, sharing the time between them, each starting from seeds (the
# test fixtures, their dumps, the PO seed files).
#   scripts/run-fuzz.sh BUILD_DIR SECONDS
# Fails (non-zero exit) on any crash, leak, timeout or broken rule; the input that did it is kept
# in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(def_loader_fuzz def_text_fuzz def_save_fuzz po_reader_fuzz codepage_fuzz)
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$t" ]; then
    echo "run-fuzz: no fuzz target at $build/fuzz/$t (configure with CXX=clang++ -DKARVO_FUZZ=ON)" >&2
    exit 2
  fi
done

# The targets' own files go to one folder removed at the end, however the targets stop.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
KARVO_FUZZ_SCRATCH=$(mktemp -d "$shm/karvo-fuzz.XXXXXX")
export KARVO_FUZZ_SCRATCH
trap 'rm -rf "$KARVO_FUZZ_SCRATCH"' EXIT

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
fixtures=("$root"/tests/fixtures/*.def)

# Seeds for each target, in BUILD_DIR/fuzz-corpus/TARGET.
seed() {
  local target=$1 dir="$build/fuzz-corpus/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  case $target in
    def_loader_fuzz)
      cp "${fixtures[@]}" "$dir"/
      ;;
    def_text_fuzz)
      # The sample table's text, and the dump of every fixture that loads.
      cp "$root/samples/sample.txt" "$dir"/
      for f in "${fixtures[@]}"; do
        "$build/src/deftool/deftool" dump "$f" >"$dir/$(basename "$f" .def).txt" 2>/dev/null || true
      done
      ;;
    po_reader_fuzz)
      cp "$root"/fuzz/po-seeds/*.po "$dir"/
      ;;
    codepage_fuzz)
      # A byte for the code page, then a text: Western, Russian, Japanese (a trail byte that is a
      # backslash, pairs written otherwise, a lead byte alone), Chinese, Korean, Vietnamese.
      printf '\003caf\351 \200 \201 \377' >"$dir/western"
      printf '\002\307\340\343\360\363\347\350\362\374 \377' >"$dir/russian"
      printf '\012\223\307\202\335\203\134 \207\220\372\124 \202' >"$dir/japanese"
      printf '\013\304\343\272\303' >"$dir/chinese"
      printf '\014\307\321\261\271' >"$dir/korean"
      printf '\011Vi\352\362t \341\272\245' >"$dir/vietnamese"
      printf '\012\343\202\275\302\245\341\272\245' >"$dir/utf8"
      ;;
    def_save_fuzz)
      # A fixture behind its length in two bytes, an edit of row 1's text, and no failing call.
      for f in "${fixtures[@]}"; do
        local n
        n=$(stat -c %s "$f")
        {
          printf "\\$(printf %03o $((n & 255)))\\$(printf %03o $((n >> 8)))"
          cat "$f"
          printf '\010\005edit!\000'
        } >"$dir/$(basename "$f")"
      done
      ;;
  esac
}

# Inputs long enough to reach the corners that only long inputs have: for the PO reader a
# translation with a long run of combining marks or many directives, for the loader texts far
# apart in a large file. Elsewhere libFuzzer's own choice (from the seeds' sizes).
declare -A max_len=([po_reader_fuzz]=1048576 [def_loader_fuzz]=1048576)

share=$((seconds / ${#targets[@]}))
[ "$share" -ge 1 ] || share=1
for t in "${targets[@]}"; do
  seed "$t"
  echo "run-fuzz: $t for ${share}s, corpus $build/fuzz-corpus/$t"
  # The PO reader with the format's words as a dictionary.
  extra=()
  [ "$t" = po_reader_fuzz ] && extra=(-dict="$root/fuzz/po.dict")
  [ -n "${max_len[$t]:-}" ] && extra+=(-max_len="${max_len[$t]}")
  # An input that takes more than 10 s is a hang (libFuzzer saves it and stops); the whole run
  # is stopped too if it goes on well past its share, whatever it is stuck in.
  status=0
  timeout --kill-after=10 $((share + 120)) "$build/fuzz/$t" -max_total_time="$share" -timeout=10 \
    -rss_limit_mb=2048 "${extra[@]}" -artifact_prefix="$artifacts/$t-" -print_final_stats=1 \
    "$build/fuzz-corpus/$t" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "run-fuzz: $t did not stop within $((share + 120)) s: a hang" >&2
    exit 1
  fi
  [ "$status" -eq 0 ] || exit "$status"
done
