#!/usr/bin/env bash
# Hostile inputs through kelvamiron-cli: each case converts once under /usr/bin/time -v and
# prints its exit status, peak resident memory, wall time and the last thing it said.
# Usage: bench/hostile/run.sh [--build DIR] [--cli PROGRAM] [--limit-mb N]
#   --limit-mb: ulimit -v for each case; --cli: another kelvamiron-cli to run the same inputs with
set -uo pipefail
cd "$(dirname "$0")/../.."
build=build limit= cli=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --limit-mb) limit=$2; shift ;;
    --cli) cli=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
cmake --build "$build" --target make_hostile_inputs kelvamiron-cli >/dev/null || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_hostile_inputs" "$work" >/dev/null || exit 1
mkdir -p "$work/home"

# case name, program folder, then the convert arguments
run_case() {
  local name=$1 home=$2
  shift 2
  local out="$work/out-$name"
  mkdir -p "$out"
  (
    [ -n "$limit" ] && ulimit -v $((limit * 1024))
    KELVAMIRON_HOME="$home" KELVAMIRON_REGISTRY="$work/registry-$name.sqlite3" KELVAMIRON_LANG=en \
      /usr/bin/time -v -o "$work/time-$name" "${cli:-$build/bin/kelvamiron-cli}" convert --defaults \
      --set folderMode=2 --set makeSubFolder=0 --set "outputPath=$out" --on-exists overwrite "$@" \
      >"$work/stdout-$name" 2>"$work/stderr-$name" </dev/null
  )
  local status rss seconds said
  status=$(awk -F': ' '/Exit status/ {print $2}' "$work/time-$name")
  [ -z "$status" ] && status=$(awk '/Command terminated by signal/ {print "signal " $NF}' "$work/time-$name")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%d", $2 / 1024}' "$work/time-$name")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time-$name")
  said=$(grep -v '^$' "$work/stderr-$name" | grep -v -i 'command exited' | tail -1 | cut -c1-110)
  [ -z "$said" ] && said=$(tail -1 "$work/stdout-$name")
  printf '%-26s exit %-8s %6s MB %8s s  %s\n' "$name" "$status" "$rss" "$seconds" "$said"
}

photo="$work/photo/photo.jpg"
for file in "$work"/inputs/*; do
  base=$(basename "$file")
  run_case "${base%.*}" "$work/home" "$file"
done
run_case resize-65535 "$work/home" --set resizeLength=65535 "$photo"
run_case skin-extraspace-30000 "$work/home-extraspace" --set frameFile=hostile --set keepResizeValue=0 "$photo"
run_case catalogue-pieces-INT_MAX "$work/home-pieces" --set frameFile=hostile --set keepResizeValue=0 "$photo"
run_case mark-picture-claim "$work/home" --set markEnabled.0=1 --set "marks.0.markSource=$work/mark/mark-claim.png" "$photo"
run_case mark-grid-12-photos "$work/home" --set markEnabled.0=1 --set "marks.0.markSource=$work/mark/mark-grid.avif" \
  "$work"/photos/*.jpg
run_case mark-at-9999-percent "$work/home" --set markEnabled.0=1 --set "marks.0.markSource=$photo" \
  --set imageMarkWidth.0=9999 --set imageMarkHeight.0=9999 "$photo"
