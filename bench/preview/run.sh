#!/usr/bin/env bash
# Preview benchmarks. Usage: bench/preview/run.sh [--build DIR]
# 1. Re-render: a 6000x4000 (24-megapixel) photo of the conversion benchmark's corpus is
#    previewed with a frame, sharpening, an image mark and a text mark, then re-rendered 20
#    times from the kept photo after a brightness change, as a quick page of the preview window
#    does; at 640 pixels, at 1600 and at its own size (resize off). Each prints its times and
#    "preview_rerender_median_ms N" last.
# 2. The window: the same photo at its own size and at 1600 in the preview window, the
#    brightness slider moved 10 times 100 ms apart; prints the longest time the window went
#    without handling events ("longest_ui_block_ms") and how long after the last change the
#    newest picture was drawn, with the renderings on a worker and, for comparison, on the
#    user-interface thread (--sync, as the window rendered before).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
cmake --build "$build" -j2 --target bench_preview bench_preview_ui bench_convert >/dev/null
corpus="$build/bench-corpus"
if [ "$(ls "$corpus"/corpus_*.jpg 2>/dev/null | wc -l)" -lt 12 ]; then
  "$build/bin/bench_convert" make-corpus "$corpus" 12 6000 4000 92
fi
photo=$(ls "$corpus"/corpus_*.jpg | head -1)
for length in 640 1600 0; do
  echo "== re-render, length $length (0: resize off)"
  "$build/bin/bench_preview" resources/skin resources/samples/hills-small.png "$photo" 20 "$length" | tail -1
done
for length in 0 1600; do
  for mode in "" --sync; do
    echo "== window, length $length ${mode:-(worker)}"
    "$build/bin/bench_preview_ui" "$photo" --length "$length" $mode
  done
done
