#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: in an optimised
# build (with the Python tests, pytest against the build tree); then what
# users install from it (cmake --install, find_package and pkg-config, pip's
# command, the Debian package); then the program, the engine's tests and the
# Python module on other CPUs under qemu-user (x86-64 models without AVX-512
# or AVX2, and the program cross-built for 64-bit ARM); then under
# AddressSanitizer and UndefinedBehaviorSanitizer (with the batch kernels
# built for the baseline instruction set, so that both it and the machine's
# best one are tested; without the Python module, which the interpreter
# would have to load before the sanitizers, and without Open MPI, whose own
# allocations the leak checker would report); then each fuzz harness for a
# few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --cross aarch64
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNHOLT_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash tools/test-install.sh build
bash tools/test-other-cpus.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARNHOLT_SANITIZE=ON -DVARNHOLT_DISPATCH=OFF \
  -DVARNHOLT_PYTHON=OFF -DVARNHOLT_MPI=OFF -DVARNHOLT_TESTS=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
bash tools/fuzz.sh all 5
