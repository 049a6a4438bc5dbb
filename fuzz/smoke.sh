#!/usr/bin/env bash
# `make fuzz-smoke`: builds every fuzz target with clang in build-fuzz and runs each for a few
# seconds on its committed corpus. Fails when a target cannot be built or a run ends with a
# finding (crash, leak, sanitizer report, timeout, out of memory).
#   fuzz/smoke.sh [SECONDS]
set -euo pipefail
seconds=${1:-10}
cd "$(dirname "$0")/.."
build=build-fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DKELVAMIRON_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets
targets=$(sed -n 's/^km_fuzz_target(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
targets+=" $(sed -n 's/^foreach(kind \(.*\))$/\1/p' fuzz/CMakeLists.txt | tr 'A-Z' 'a-z' | sed 's/\([a-z]*\)/\1_decode_fuzz/g')"
failed=0
for target in $targets; do
  out=$(bash fuzz/run.sh -t "$seconds" -b "$build" "$target") || true  # its status is in the text
  echo "$out"
  if ! grep -q "^== $target: exit 0$" <<<"$out"; then failed=1; fi
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz-smoke: a target failed; logs and findings in /tmp/fuzz-logs" >&2
  exit 1
fi
echo "fuzz-smoke: every target ran ${seconds} s without a finding"
