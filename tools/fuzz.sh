#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them, or each in turn, for a
# given time. The seed corpus (fuzz/corpus/HARNESS) is copied to
# build-fuzz/corpus/HARNESS, which grows as the fuzzer finds new paths;
# crashes, leaks and hangs land in build-fuzz/artifacts/HARNESS.
#
#   tools/fuzz.sh HARNESS|all [SECONDS]     harnesses: coordinates_file list_file dialogue structure_file command_line
#   tools/fuzz.sh all 5                     what the test run does: five seconds each
#   tools/fuzz.sh structure_file 1800       half an hour
set -euo pipefail
cd "$(dirname "$0")/.."
harnesses=(coordinates_file list_file dialogue structure_file command_line)
what=${1:?usage: tools/fuzz.sh HARNESS|all [SECONDS]}
seconds=${2:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_FUZZ=ON \
  -DVARNHOLT_DISPATCH=OFF -DVARNHOLT_PYTHON=OFF -DVARNHOLT_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
[[ $what == all ]] || harnesses=("$what")
root=$(pwd)
for h in "${harnesses[@]}"; do
  corpus=$root/build-fuzz/corpus/$h artifacts=$root/build-fuzz/artifacts/$h work=$root/build-fuzz/work/$h
  mkdir -p "$corpus" "$artifacts" "$work"
  cp -n fuzz/corpus/"$h"/* "$corpus"/ 2>/dev/null || true
  echo "fuzzing $h for $seconds s"
  (cd "$work" && "$root"/build-fuzz/bin/"$h"_fuzzer "$corpus" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -close_fd_mask=3 -artifact_prefix="$artifacts/" -print_final_stats=1 2>&1) |
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)" || true
  if compgen -G "$artifacts/*" >/dev/null; then
    echo "fuzz: $h found a failure: $(ls "$artifacts")" >&2
    exit 1
  fi
done
