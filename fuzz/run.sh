#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (preset fuzz: clang 16 with libc++, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; FLIP_FUZZ_PRESET=fuzz-arm64: the same for aarch64, under
# UndefinedBehaviorSanitizer, run under qemu-user) and runs each for a while, one after the
# other.
#
#   fuzz/run.sh [SECONDS [TARGET...]]     default: 30 seconds each, every target
#   FLIP_FUZZ_PRESET=fuzz-arm64 fuzz/run.sh 30 utf8_fuzz   the aarch64 build, under qemu-user
#
# Each target starts from its committed seeds (fuzz/corpus/TARGET, never written to) and from
# what earlier runs found (build/fuzz/corpus/TARGET, kept between runs), with the dictionary
# fuzz/dict/TARGET.dict when there is one. An input that breaks an invariant or trips a
# sanitizer is saved under build/fuzz/findings/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

preset=${FLIP_FUZZ_PRESET:-fuzz}
# The aarch64 build's libc++, from Debian's arm64 packages.
[ "$preset" = fuzz-arm64 ] && fuzz/unpack_libcxx.sh arm64 build/libcxx-arm64
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target "${targets[@]}"
# The emulator a cross build runs its programs under; none natively.
read -r -a launcher <<<"$(sed -n 's/^FLIP_E2E_LAUNCHER:STRING=//p' "build/$preset/CMakeCache.txt")"

mkdir -p build/fuzz/findings build/fuzz/logs
failed=()
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$target"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
           -artifact_prefix="build/fuzz/findings/$target-")
  # Under qemu-user the thread that watches the memory in use never lets the target go on.
  if [ ${#launcher[@]} -eq 0 ]; then options+=(-rss_limit_mb=2048); else options+=(-rss_limit_mb=0); fi
  [ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
  log="build/fuzz/logs/$target.log"
  if "${launcher[@]}" "build/$preset/fuzz/$target" "${options[@]}" "build/fuzz/corpus/$target" \
       "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $runs inputs in $seconds s, no finding"
  else
    failed+=("$target")
    echo "$target: FINDING, see $log and build/fuzz/findings/$target-*"
    grep -E 'invariant broken|ERROR:|SUMMARY:|runtime error' "$log" | head -5 || true
  fi
done
[ ${#failed[@]} -eq 0 ]
