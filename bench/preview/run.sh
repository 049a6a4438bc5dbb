#!/usr/bin/env bash
# Preview re-render benchmark. Usage: bench/preview/run.sh [--build DIR]
# Previews a 6000x4000 photo of the conversion benchmark's corpus at 640 pixels with a frame,
# sharpening, an image mark and a text mark, then re-renders it 20 times from the kept photo
# after a brightness change, as a quick page of the preview window does. Prints the times and
# "preview_rerender_median_ms N" last.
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
cmake --build "$build" -j2 --target bench_preview bench_convert >/dev/null
corpus="$build/bench-corpus"
if [ "$(ls "$corpus"/corpus_*.jpg 2>/dev/null | wc -l)" -lt 12 ]; then
  "$build/bin/bench_convert" make-corpus "$corpus" 12 6000 4000 92
fi
photo=$(ls "$corpus"/corpus_*.jpg | head -1)
"$build/bin/bench_preview" resources/skin resources/samples/hills-small.png "$photo" 20
