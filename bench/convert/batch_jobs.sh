#!/usr/bin/env bash
# Whole-batch benchmark of the worker pool.
# Usage: bench/convert/batch_jobs.sh [--build DIR] [--set NAME=VALUE]... [JOBS...]
# Converts the conversion benchmark's corpus (12 photo-like 6000x4000 JPEGs, made once) in one
# kelvamiron-cli run per jobs count (default: 1 and 2) and prints the wall time, the time per
# image, the peak resident memory and whether every result matches the --jobs 1 results byte
# for byte. --set passes an option to every run (multiPassResize=1, say, resizes the whole
# decoded picture, which the resampler splits in two bands where the thread budget allows).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
jobs=()
sets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --set) sets+=(--set "$2"); shift ;;
    *) jobs+=("$1") ;;
  esac
  shift
done
[ ${#jobs[@]} -gt 0 ] || jobs=(1 2)
tool="$build/bin/bench_convert"
cli="$build/bin/kelvamiron-cli"
[ -x "$tool" ] && [ -x "$cli" ] || cmake --build "$build" --target bench_convert kelvamiron-cli
corpus="$build/bench-corpus"
if [ "$(ls "$corpus"/corpus_*.jpg 2>/dev/null | wc -l)" -lt 12 ]; then
  "$tool" make-corpus "$corpus" 12 6000 4000 92
fi
count=$(ls "$corpus"/corpus_*.jpg | wc -l)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "cores $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg), $count images ${sets[*]:-}"
for n in "${jobs[@]}"; do
  dir="$out/jobs$n"
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$out/mem$n" "$cli" convert --defaults --jobs "$n" --on-exists overwrite \
    --set folderMode=2 --set makeSubFolder=0 --set outputPath="$dir" ${sets[@]+"${sets[@]}"} "$corpus" >/dev/null
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  same=""
  if [ "$n" != "${jobs[0]}" ]; then
    if diff -rq "$out/jobs${jobs[0]}" "$dir" >/dev/null; then same="same bytes as --jobs ${jobs[0]}"; else same="DIFFERS from --jobs ${jobs[0]}"; fi
  fi
  echo "jobs $n: batch_ms $ms, ms_per_image $(( ms / count )), peak_rss_kb $(cat "$out/mem$n") $same"
done
