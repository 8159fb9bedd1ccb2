#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in an optimised
# build (with the Python tests, pytest against the build tree), once under
# AddressSanitizer and UndefinedBehaviorSanitizer (with the batch kernels
# built for the baseline instruction set, so that both it and the machine's
# best one are tested; without the Python module, which the interpreter
# would have to load before the sanitizers, and without Open MPI, whose own
# allocations the leak checker would report); then the program, the
# engine's tests and the Python module on other CPUs under qemu-user (x86-64
# models without AVX-512 or AVX2, and the program cross-built for 64-bit
# ARM); then each fuzz harness for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --cross aarch64
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNHOLT_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash tools/test-other-cpus.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARNHOLT_SANITIZE=ON -DVARNHOLT_DISPATCH=OFF \
  -DVARNHOLT_PYTHON=OFF -DVARNHOLT_MPI=OFF -DVARNHOLT_TESTS=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
bash tools/fuzz.sh all 5
