#!/usr/bin/env bash
# Conversion benchmark. Usage: bench/convert/run.sh [--build DIR] [--vs-vips] [--psnr]
# Makes (once) a corpus of 12 photo-like 6000x4000 JPEGs at quality 92, converts it with the
# default options and prints the median milliseconds per image and the peak resident memory.
# --vs-vips also times `vipsthumbnail -s 640` on the same corpus; --psnr compares reduced-scale
# JPEG decoding with the full-size path.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build vs_vips=0 psnr=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --vs-vips) vips=1; vs_vips=1 ;;
    --psnr) psnr=1 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
tool="$build/bin/bench_convert"
[ -x "$tool" ] || cmake --build "$build" --target bench_convert
corpus="$build/bench-corpus"
if [ "$(ls "$corpus"/corpus_*.jpg 2>/dev/null | wc -l)" -lt 12 ]; then
  "$tool" make-corpus "$corpus" 12 6000 4000 92
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "== kelvaMIRON, default options (long side 640, bicubic, JPEG quality 95)"
"$tool" run "$corpus" "$out/km" | tee "$out/km.txt"
ours=$(awk '/^median_ms_per_image/ {print $2}' "$out/km.txt")

# One process per photo, like the vipsthumbnail runs below, so start-up is counted alike.
median_of() { sort -n | awk '{a[NR]=$1} END {print a[int(NR/2)+1]}'; }
echo "== kelvamiron-cli, one process per photo"
cli="$build/bin/kelvamiron-cli"
mkdir -p "$out/cli"
cli_times=()
for f in "$corpus"/corpus_*.jpg; do
  start=$(date +%s%N)
  "$cli" convert --on-exists overwrite --set folderMode=2 --set makeSubFolder=0 \
    --set outputPath="$out/cli" "$f" >/dev/null
  end=$(date +%s%N)
  cli_times+=("$(( (end - start) / 1000000 ))")
done
ours_process=$(printf '%s\n' "${cli_times[@]}" | median_of)
echo "cli_median_ms_per_image $ours_process"

if [ "$psnr" = 1 ]; then
  echo "== reduced-scale decoding against the full-size path"
  "$tool" psnr "$corpus"
fi

if [ "$vs_vips" = 1 ]; then
  if ! command -v vipsthumbnail >/dev/null; then
    bash scripts/bootstrap --with-bench-tools
  fi
  echo "== vipsthumbnail -s 640"
  mkdir -p "$out/vips"
  times=()
  for f in "$corpus"/corpus_*.jpg; do
    start=$(date +%s%N)
    vipsthumbnail -s 640 -o "$out/vips/%s.jpg[Q=95]" "$f"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    times+=("$ms")
    echo "$(basename "$f")  $ms ms"
  done
  theirs=$(printf '%s\n' "${times[@]}" | median_of)
  echo "vips_median_ms_per_image $theirs"
  awk -v a="$ours_process" -v b="$theirs" 'BEGIN { printf "ratio_ours_to_vips %.2f (process per photo both; target: at most 1.5)\n", a / b }'
fi
