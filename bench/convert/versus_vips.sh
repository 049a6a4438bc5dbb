#!/usr/bin/env bash
# kelvamiron-cli against vipsthumbnail on the same corpus, on every core, in ONE run so both
# see the same machine load. Usage:
#   bench/convert/versus_vips.sh [--build DIR] [--corpus DIR] [--rounds N] [--lengths "640 1600 3000"]
# Each round converts the whole corpus once per program and long side: kelvamiron-cli as one
# process whose worker pool takes one file per core at a time (--jobs = cores), vipsthumbnail
# as one process per core over a share of the files; the wall time until all are done counts.
# The programs take turns, round by round, so a burst of load hits both alike. Prints the
# median milliseconds per image of each, their ratio, and the peak resident memory of one
# worker (one file, --jobs 1, /usr/bin/time -v). Options as the factory sets them: JPEG
# quality 95, Exif carried.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build corpus="" rounds=3 lengths="640 1600 3000"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --corpus) corpus=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --lengths) lengths=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
cli="$(realpath "$build/bin/kelvamiron-cli")"
[ -n "$corpus" ] || corpus="$build/bench-corpus"
if [ "$(ls "$corpus"/corpus_*.jpg 2>/dev/null | wc -l)" -lt 12 ]; then
  "$build/bin/bench_convert" make-corpus "$corpus" 12 6000 4000 92
fi
command -v vipsthumbnail >/dev/null || bash scripts/bootstrap --with-bench-tools
cores=$(nproc)
mapfile -t files < <(ls "$corpus"/corpus_*.jpg)
count=${#files[@]}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export KELVAMIRON_REGISTRY="$out/registry"

# The files of share k of n.
share() { local k=$1 i; for ((i = k; i < count; i += cores)); do printf '%s\n' "${files[$i]}"; done; }

ours() {  # long side, result folder
  "$cli" convert --defaults --on-exists overwrite --set resizeLength="$1" --set folderMode=2 \
    --set makeSubFolder=0 --set outputPath="$2" --jobs "$cores" "${@:3}" >/dev/null
}
theirs() {
  vipsthumbnail -s "$1" -o "$2/%s.jpg[Q=95]" "${@:3}"
}

# Milliseconds for the whole corpus: ours in one process, theirs one process per core.
timed() {  # ours|theirs length
  local folder="$out/$1-$2" start end k
  mkdir -p "$folder"
  start=$(date +%s%N)
  if [ "$1" = ours ]; then
    ours "$2" "$folder" "${files[@]}"
  else for ((k = 0; k < cores; k++)); do
    mapfile -t part < <(share "$k")
    [ ${#part[@]} -gt 0 ] && "$1" "$2" "$folder" "${part[@]}" &
  done; fi
  wait
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "corpus: $count files of $(identify -format '%wx%h' "${files[0]}" 2>/dev/null || echo 6000x4000), $cores cores, $rounds rounds"
for length in $lengths; do
  ours_ms=() theirs_ms=()
  for ((r = 0; r < rounds; r++)); do
    ours_ms+=("$(timed ours "$length")")
    theirs_ms+=("$(timed theirs "$length")")
  done
  a=$(printf '%s\n' "${ours_ms[@]}" | median)
  b=$(printf '%s\n' "${theirs_ms[@]}" | median)
  peak=$( { /usr/bin/time -v "$cli" convert --defaults --on-exists overwrite --set resizeLength="$length" \
      --set folderMode=2 --set makeSubFolder=0 --set outputPath="$out" --jobs 1 "${files[0]}" >/dev/null; } 2>&1 |
    awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}')
  awk -v l="$length" -v a="$a" -v b="$b" -v n="$count" -v p="$peak" -v ra="${ours_ms[*]}" -v rb="${theirs_ms[*]}" 'BEGIN {
    printf "long side %4d: ours %6.1f ms/image  vips %6.1f ms/image  ratio %.2f  ours peak %.1f MB  (rounds ours: %s; vips: %s)\n",
      l, a / n, b / n, a / b, p / 1024, ra, rb }'
done
