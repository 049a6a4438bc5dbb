#!/usr/bin/env bash
# Runs fuzz targets one after another (never side by side: the machine is shared), each for
# the given time with a 1024 MB memory limit, at the lowest priority. Logs and findings go to
# /tmp/fuzz-logs/, inputs the fuzzer adds to /tmp/fuzz-new/<target>/ (the committed seeds stay
# as they are). Prints each target's last status line and final stats.
#   fuzz/run.sh [-t SECONDS] [-b BUILD_DIR] TARGET...
set -uo pipefail
seconds=600
build=build-fuzz
while getopts "t:b:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    b) build=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
here=$(cd "$(dirname "$0")" && pwd)
logs=/tmp/fuzz-logs
# A smaller quarantine than ASan's 256 MB keeps the memory limit about the code under test.
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$logs"
for target in "$@"; do
  new=/tmp/fuzz-new/$target
  mkdir -p "$new"
  log=$logs/$target.log
  seeds=$here/corpus/$target
  [ -d "$seeds" ] || seeds=""  # a target without committed seeds starts from nothing
  nice -n 19 "$build/bin/$target" -rss_limit_mb=1024 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$logs/$target-" "$new" ${seeds:+"$seeds"} > "$log" 2>&1
  status=$?
  echo "== $target: exit $status"
  grep -E '^#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)' "$log" | tail -1
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log"
  grep -E 'ERROR: |SUMMARY: ' "$log" | head -3
done
